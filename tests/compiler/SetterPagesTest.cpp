// Every setter page on the shipped chips: a payload compiles into exactly
// the statements of the table and is described with exactly its text; the
// same statements through the real template matcher and the chip's
// templates give the words that avr-as gives for the instructions written
// with avr-libc's register and bit names, so that the register values are
// checked against the chips' public facts as well.

#include "support/CompilerRig.h"
#include "model/_Obj.h"
#include "support/AvrTools.h"
#include "support/PageBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <sstream>

namespace {

struct TSetterCase {
    const char* Name;
    const char* Chip;
    std::uint16_t Kind;
    std::vector<std::uint8_t> Payload;
    std::vector<std::string> Statements;
    const char* Description; // UTF-8
    // The same instructions for avr-as, register and bit names from
    // avr-libc's io headers (I/O addresses, not data-space addresses;
    // avr-libc names the ATmega161's UART bits without the UART's number).
    const char* Assembly;
    char Language = 'E';
};

void PrintTo(const TSetterCase& c, std::ostream* os)
{
    *os << c.Name;
}

const TSetterCase Cases[] = {
    // ---------------------------------------------------------------- stack pointer
    {"SP_EndAddress_ATmega163", "ATmega163", skSP, {}, {"95->r16", "r16->p61", "4->r16", "r16->p62"},
        "Load End Address of SRAM (#h45F)",
        "ldi r16, lo8(RAMEND)\nout SPL, r16\nldi r16, hi8(RAMEND)\nout SPH, r16"},
    {"SP_Value_OnlySP_AT90S2313", "AT90S2313", skSP, {0xDF, 0x00, 0}, {"223->r16", "r16->p61"}, "Load #hDF",
        "ldi r16, 0xDF\nout SPL, r16"},
    {"SP_Value_Russian_ATmega163", "ATmega163", skSP, {0x60, 0x02, 0}, {"96->r16", "r16->p61", "2->r16", "r16->p62"},
        "Загрузка #h260 в указатель стека (SP)", "ldi r16, 0x60\nout SPL, r16\nldi r16, 0x02\nout SPH, r16", 'R'},
    {"SP_EndAddress_Russian_AT90S8515", "AT90S8515", skSP, {}, {"95->r16", "r16->p61", "2->r16", "r16->p62"},
        "Загрузка конечного адреса SRAM (#h25F) в указатель стека (SP)",
        "ldi r16, lo8(RAMEND)\nout SPL, r16\nldi r16, hi8(RAMEND)\nout SPH, r16", 'R'},

    // ---------------------------------------------------------------- timers
    {"Timer0_Prescaler_ATmega163", "ATmega163", skTimer0, Zeros(16, {3}), {"3->r16", "r16->TCCR0"},
        "CS = CK / 64", "ldi r16, (1<<CS01)|(1<<CS00)\nout TCCR0, r16"},
    {"Timer1_EveryField_ATmega163", "ATmega163", skTimer1, Zeros(16, {2, 2, 3, 1, 1, 1, 1, 1, 0}),
        {"185->r16", "r16->TCCR1A", "202->r16", "r16->TCCR1B"},
        "CS = CK / 8\r\nCOMA = Non-Inverted PWM\r\nCOMB = Inverted PWM\r\nPWM = 8 - bit\r\n"
        "Clear Timer/Counter on Compare Match\r\nInput Capture Noise Cleaner\r\nInput Capture on the rising edge\r\n"
        "Force Output Compare A",
        "ldi r16, (1<<COM1A1)|(1<<COM1B1)|(1<<COM1B0)|(1<<PWM10)|(1<<FOC1A)\nout TCCR1A, r16\n"
        "ldi r16, (1<<ICNC1)|(1<<ICES1)|(1<<CTC1)|(1<<CS11)\nout TCCR1B, r16"},
    {"Timer1_NoLetter_Russian_AT90S4433", "AT90S4433", skTimer1, Zeros(16, {3, 1, 0, 2}),
        {"66->r16", "r16->TCCR1A", "3->r16", "r16->TCCR1B"},
        "CS = CK / 64\r\nCOM = Not connected\r\nPWM = 9 - bit\r\nЗахват входа по заднему фронту",
        "ldi r16, (1<<COM10)|(1<<PWM11)\nout TCCR1A, r16\nldi r16, (1<<CS11)|(1<<CS10)\nout TCCR1B, r16", 'R'},
    {"Timer1_OneControlRegister_ATtiny15", "ATtiny15", skTimer1, Zeros(16, {4, 1, 0, 1, 1}),
        {"212->r16", "r16->TCCR1"},
        "CS = CK * 2\r\nCOMA = Not connected\r\nPWM = Enable\r\nClear Timer/Counter on Compare Match",
        "ldi r16, (1<<CTC1)|(1<<PWM1)|(1<<COM1A0)|(1<<CS12)\nout TCCR1, r16"},
    {"Timer2_ForceAndClear_ATmega161", "ATmega161", skTimer2, Zeros(16, {7, 3, 0, 0, 1, 0, 0, 1}),
        {"191->r16", "r16->TCCR2"},
        "CS = CK / 1024\r\nCOM = Set output line\r\nPWM = Disable\r\nClear Timer/Counter on Compare Match\r\n"
        "Force Output Compare ",
        "ldi r16, (1<<FOC2)|(1<<COM21)|(1<<COM20)|(1<<CTC2)|(1<<CS22)|(1<<CS21)|(1<<CS20)\nout TCCR2, r16"},

    // ---------------------------------------------------------------- timer interrupt mask
    {"TIMSK_AbsentBitDropped_ATmega163", "ATmega163", skTIMSK, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
        {"17->r16", "r16->TIMSK"}, "Timer 0:\r\n   Overflow\r\nTimer 1:\r\n   Compare A\r\n",
        "ldi r16, (1<<TOIE0)|(1<<OCIE1A)\nout TIMSK, r16"},
    {"TIMSK_Timer2_ATmega163", "ATmega163", skTIMSK, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0},
        {"192->r16", "r16->TIMSK"}, "Timer 2:\r\n   Overflow\r\n   Compare ",
        "ldi r16, (1<<TOIE2)|(1<<OCIE2)\nout TIMSK, r16"},
    {"TIMSK_Nothing_Russian_AT90S2313", "AT90S2313", skTIMSK, Zeros(12), {"0->r16", "r16->TIMSK"}, "Nothing",
        "ldi r16, 0\nout TIMSK, r16", 'R'},
    {"TIMSK_Capture_AT90S2313", "AT90S2313", skTIMSK, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0},
        {"200->r16", "r16->TIMSK"}, "Timer 1:\r\n   Overflow\r\n   Compare A\r\n   Capture\r\n",
        "ldi r16, (1<<TOIE1)|(1<<OCIE1A)|(1<<TICIE1)\nout TIMSK, r16"},

    // ---------------------------------------------------------------- watchdog
    {"WDTCR_Everything_AT90S8515", "AT90S8515", skWDTCR, {7, 1, 1}, {"31->r16", "r16->WDTCR"},
        "Period: 1.9 s (@Vcc = 5.0 V)\r\nEnabled\r\nTurn Off Enable",
        "ldi r16, (1<<WDTOE)|(1<<WDE)|(1<<WDP2)|(1<<WDP1)|(1<<WDP0)\nout WDTCR, r16"},
    // Turning off: WDTOE and WDE together, then WDE 0 two cycles later.
    {"WDTCR_TurnOff_AT90S8515", "AT90S8515", skWDTCR, {7, 0, 1}, {"31->r16", "r16->WDTCR", "7->r16", "r16->WDTCR"},
        "Period: 1.9 s (@Vcc = 5.0 V)\r\nDisabled\r\nTurn Off Enable",
        "ldi r16, (1<<WDTOE)|(1<<WDE)|(1<<WDP2)|(1<<WDP1)|(1<<WDP0)\nout WDTCR, r16\n"
        "ldi r16, (1<<WDP2)|(1<<WDP1)|(1<<WDP0)\nout WDTCR, r16"},
    {"WDTCR_TurnOff_Russian_ATtiny12", "ATtiny12", skWDTCR, {0, 0, 1}, {"24->r16", "r16->WDTCR", "0->r16", "r16->WDTCR"},
        "Период: 15 ms (@Vcc = 5.0 V)\r\nОтключен\r\nРазрешение отключения",
        "ldi r16, (1<<WDTOE)|(1<<WDE)\nout WDTCR, r16\nldi r16, 0\nout WDTCR, r16", 'R'},
    // Without WDTOE, WDE 0 turns the watchdog off at once.
    {"WDTCR_NoTurnOff_Russian_AT90S1200", "AT90S1200", skWDTCR, {2, 0, 1}, {"2->r16", "r16->WDTCR"},
        "Период: 60 ms (@Vcc = 5.0 V)\r\nОтключен", "ldi r16, (1<<WDP1)\nout WDTCR, r16", 'R'},

    // ---------------------------------------------------------------- ADC
    {"ADC_MultiplexerFirst_ATmega163", "ATmega163", skADC, {5, 1, 0, 1, 1, 1, 3, 1, 1, 1, 1},
        {"99->r16", "r16->ADMUX", "237->r16", "r16->ADCSR"},
        "ADCSR :\r\n   Clock Friquency is 125 kHz\r\n   Enabled\r\n   Start Conversion\r\n   Free Runing\r\n"
        "   Interrupt Enable\r\nADMUX :\r\n   Input: ADC3\r\n   Reference: AVCC\r\n   Left Ajust Result",
        "ldi r16, (1<<REFS0)|(1<<ADLAR)|3\nout ADMUX, r16\n"
        "ldi r16, (1<<ADEN)|(1<<ADSC)|(1<<ADFR)|(1<<ADIE)|(1<<ADPS2)|(1<<ADPS0)\nout ADCSR, r16"},
    {"ADC_ControlOnly_Russian_ATtiny15", "ATtiny15", skADC, {6, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0},
        {"150->r16", "r16->ADCSR"}, "ADCSR :\r\n   Входная частота: 62 кГц\r\n   Включен\r\n   Сброс флага прерывания",
        "ldi r16, (1<<ADEN)|(1<<ADIF)|(1<<ADPS2)|(1<<ADPS1)\nout ADCSR, r16", 'R'},
    {"ADC_MultiplexerOnly_AT90S8535", "AT90S8535", skADC, {0, 0, 0, 0, 0, 0, 5, 1, 3, 0, 1},
        {"5->r16", "r16->ADMUX"}, "ADMUX :\r\n   Input: ADC5", "ldi r16, 5\nout ADMUX, r16"},
    // The band-gap select ACDBG (bit 6) is not the page's: it keeps its state.
    {"ADC_KeepsBandgap_AT90S4433", "AT90S4433", skADC, {0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 1},
        {"ADMUX->r16", "r16&#h40", "r16!5", "r16->ADMUX"}, "ADMUX :\r\n   Input: ADC5",
        "in r16, ADMUX\nandi r16, (1<<ACDBG)\nori r16, 5\nout ADMUX, r16"},
    {"ADC_KeepsBandgap_AT90S2333", "AT90S2333", skADC, {5, 1, 0, 1, 1, 1, 2, 0, 0, 1, 1},
        {"ADMUX->r16", "r16&#h40", "r16!2", "r16->ADMUX", "237->r16", "r16->ADCSR"},
        "ADCSR :\r\n   Clock Friquency is 125 kHz\r\n   Enabled\r\n   Start Conversion\r\n   Free Runing\r\n"
        "   Interrupt Enable\r\nADMUX :\r\n   Input: ADC2",
        "in r16, ADMUX\nandi r16, (1<<ACDBG)\nori r16, 2\nout ADMUX, r16\n"
        "ldi r16, (1<<ADEN)|(1<<ADSC)|(1<<ADFR)|(1<<ADIE)|(1<<ADPS2)|(1<<ADPS0)\nout ADCSR, r16"},
    // REFS 01 is AREF, on PB0.
    {"ADC_ReferenceAREF_ATtiny15", "ATtiny15", skADC, {0, 0, 0, 0, 0, 0, 2, 1, 1, 0, 1}, {"98->r16", "r16->ADMUX"},
        "ADMUX :\r\n   Input: ADC2\r\n   Reference: AREF (PB0)\r\n   Left Ajust Result",
        "ldi r16, (1<<REFS0)|(1<<ADLAR)|2\nout ADMUX, r16"},
    {"ADC_NothingWritten_AT90S8535", "AT90S8535", skADC, Zeros(11, {3, 1, 1, 1, 1, 1, 2}), {}, "", ""},

    // ---------------------------------------------------------------- external interrupt mask
    {"GIMSK_ThreeInterrupts_ATmega161", "ATmega161", skGIMSK, {7, 0}, {"224->r16", "r16->GIMSK"}, "Int: 0, 1, 2,",
        "ldi r16, (1<<INT0)|(1<<INT1)|(1<<INT2)\nout GIMSK, r16"},
    {"EIMSK_ATmega103", "ATmega103", skGIMSK, {0x81, 0}, {"129->r16", "r16->EIMSK"}, "Int: 0, 7,",
        "ldi r16, (1<<INT0)|(1<<INT7)\nout EIMSK, r16"},
    {"GIMSK_AbsentIntAndPinChange_Russian_ATtiny12", "ATtiny12", skGIMSK, {0x02, 1}, {"32->r16", "r16->GIMSK"},
        "Int:\r\nИзменение на любом из входов", "ldi r16, (1<<PCIE)\nout GIMSK, r16", 'R'},

    // ---------------------------------------------------------------- MCU control
    // PUD lies in SFIOR: the pull-ups are switched there, SFIOR's other
    // bits kept.
    {"MCUCR_SleepAndSense_ATmega163", "ATmega163", skMCUCR, {1, 2, 0, 3, 2, 0, 0, 0, 0},
        {"107->r16", "r16->MCUCR", "SFIOR->r16", "r16&#hFB", "r16!0", "r16->SFIOR"},
        "Sleep:\r\n   Enabled\r\n   Mode: Power Down\r\nExternal Interrupt 0 Sence: The rising edge\r\n"
        "External Interrupt 1 Sence: The falling edge",
        "ldi r16, (1<<SE)|(1<<SM1)|(1<<ISC01)|(1<<ISC00)|(1<<ISC11)\nout MCUCR, r16\n"
        "in r16, SFIOR\nandi r16, 0xFF & ~(1<<PUD)\nori r16, 0\nout SFIOR, r16"},
    {"MCUCR_PullUpInSFIOR_ATmega163", "ATmega163", skMCUCR, {0, 0, 1, 0, 0, 0, 0, 0, 0},
        {"0->r16", "r16->MCUCR", "SFIOR->r16", "r16&#hFB", "r16!4", "r16->SFIOR"},
        "Sleep:\r\n   Disabled\r\n   Mode: Idle\r\nPull-up disabled\r\nExternal Interrupt 0 Sence: The low level\r\n"
        "External Interrupt 1 Sence: The low level",
        "ldi r16, 0\nout MCUCR, r16\nin r16, SFIOR\nandi r16, 0xFF & ~(1<<PUD)\nori r16, (1<<PUD)\nout SFIOR, r16"},
    {"MCUCR_PullUp_ATtiny15", "ATtiny15", skMCUCR, {1, 0, 1, 2, 0, 0, 0, 0, 0}, {"98->r16", "r16->MCUCR"},
        "Sleep:\r\n   Enabled\r\n   Mode: Idle\r\nPull-up disabled\r\nExternal Interrupt 0 Sence: The falling edge",
        "ldi r16, (1<<PUD)|(1<<SE)|(1<<ISC01)\nout MCUCR, r16"},
    // The external-memory bits SRE and SRW (SRW10) keep their state: a
    // read-modify-write of MCUCR.
    {"MCUCR_KeepsExternalMemory_AT90S8515", "AT90S8515", skMCUCR, {0, 0, 0, 2, 0, 0, 0, 0, 0},
        {"MCUCR->r16", "r16&#hC0", "r16!2", "r16->MCUCR"},
        "Sleep:\r\n   Disabled\r\n   Mode: Idle\r\nExternal Interrupt 0 Sence: The falling edge\r\n"
        "External Interrupt 1 Sence: The low level",
        "in r16, MCUCR\nandi r16, (1<<SRE)|(1<<SRW)\nori r16, (1<<ISC01)\nout MCUCR, r16"},
    {"MCUCR_KeepsExternalMemory_AT90S4414", "AT90S4414", skMCUCR, {1, 1, 0, 0, 3, 0, 0, 0, 0},
        {"MCUCR->r16", "r16&#hC0", "r16!60", "r16->MCUCR"},
        "Sleep:\r\n   Enabled\r\n   Mode: Power Down\r\nExternal Interrupt 0 Sence: The low level\r\n"
        "External Interrupt 1 Sence: The rising edge",
        "in r16, MCUCR\nandi r16, (1<<SRE)|(1<<SRW)\nori r16, (1<<SE)|(1<<SM)|(1<<ISC11)|(1<<ISC10)\nout MCUCR, r16"},
    {"MCUCR_KeepsExternalMemory_ATmega603", "ATmega603", skMCUCR, {0, 2, 0, 0, 0, 0, 0, 0, 0},
        {"MCUCR->r16", "r16&#hC0", "r16!16", "r16->MCUCR"}, "Sleep:\r\n   Disabled\r\n   Mode: Power Down",
        "in r16, MCUCR\nandi r16, (1<<SRE)|(1<<SRW)\nori r16, (1<<SM1)\nout MCUCR, r16"},
    {"MCUCR_SM0InEMCUCR_ATmega161", "ATmega161", skMCUCR, {1, 3, 0, 0, 0, 0, 0, 0, 0},
        {"MCUCR->r16", "r16&#hC0", "r16!48", "r16->MCUCR", "EMCUCR->r16", "r16&#h7F", "r16!128", "r16->EMCUCR"},
        "Sleep:\r\n   Enabled\r\n   Mode: Power Save\r\nExternal Interrupt 0 Sence: The low level\r\n"
        "External Interrupt 1 Sence: The low level",
        "in r16, MCUCR\nandi r16, (1<<SRE)|(1<<SRW10)\nori r16, (1<<SE)|(1<<SM1)\nout MCUCR, r16\n"
        "in r16, EMCUCR\nandi r16, 0x7F\nori r16, (1<<SM0)\nout EMCUCR, r16"},
    {"MCUCR_IdleClearsSM0_Russian_ATmega161", "ATmega161", skMCUCR, {0, 0, 0, 1, 1, 0, 0, 0, 0},
        {"MCUCR->r16", "r16&#hC0", "r16!5", "r16->MCUCR", "EMCUCR->r16", "r16&#h7F", "r16!0", "r16->EMCUCR"},
        "Sleep:\r\n   Отключен\r\n   Mode: Idle\r\nExternal Interrupt 0 Sence: Any logical change\r\n"
        "External Interrupt 1 Sence: Any logical change",
        "in r16, MCUCR\nandi r16, (1<<SRE)|(1<<SRW10)\nori r16, (1<<ISC10)|(1<<ISC00)\nout MCUCR, r16\n"
        "in r16, EMCUCR\nandi r16, 0x7F\nori r16, 0\nout EMCUCR, r16",
        'R'},
    {"MCUCR_PullUp_ATtiny12", "ATtiny12", skMCUCR, {0, 1, 1, 1, 0, 0, 0, 0, 0}, {"81->r16", "r16->MCUCR"},
        "Sleep:\r\n   Disabled\r\n   Mode: Power Down\r\nPull-up disabled\r\nExternal Interrupt 0 Sence: Any logical change",
        "ldi r16, (1<<PUD)|(1<<SM)|(1<<ISC00)\nout MCUCR, r16"},
    {"MCUCR_SenseInEICRDropped_ATmega103", "ATmega103", skMCUCR, {1, 3, 0, 2, 2, 2, 2, 0, 0},
        {"MCUCR->r16", "r16&#hC0", "r16!56", "r16->MCUCR"}, "Sleep:\r\n   Enabled\r\n   Mode: Power Save",
        "in r16, MCUCR\nandi r16, (1<<SRE)|(1<<SRW)\nori r16, (1<<SE)|(1<<SM1)|(1<<SM0)\nout MCUCR, r16"},

    // ---------------------------------------------------------------- analog comparator
    {"ACSR_Everything_AT90S8515", "AT90S8515", skACSR, {3, 1, 1, 1, 1, 1}, {"159->r16", "r16->ACSR"},
        "Interrupt Mode: On Rising Output Edge\r\nInput Capture Enable\r\nInterrupt Enable\r\nClear Interrupt Flag\r\n"
        "Disable",
        "ldi r16, (1<<ACD)|(1<<ACI)|(1<<ACIE)|(1<<ACIC)|(1<<ACIS1)|(1<<ACIS0)\nout ACSR, r16"},
    {"ACSR_Bandgap_Russian_ATmega163", "ATmega163", skACSR, {0, 0, 0, 0, 1, 0}, {"64->r16", "r16->ACSR"},
        "Режим прерывания: По измнении выхода\r\nВнутренняя опора", "ldi r16, (1<<AINBG)\nout ACSR, r16", 'R'},
    {"ACSR_NoCapture_ATtiny11", "ATtiny11", skACSR, {2, 1, 1, 0, 1, 0}, {"10->r16", "r16->ACSR"},
        "Interrupt Mode: On Falling Output Edge\r\nInterrupt Enable", "ldi r16, (1<<ACIE)|(1<<ACIS1)\nout ACSR, r16"},

    // ---------------------------------------------------------------- SPI
    {"SPI_DoubleSpeed_ATmega163", "ATmega163", skSPI, {1, 1, 0, 1, 0, 1, 0, 1}, {"85->r16", "r16->SPCR", "1->SPI2X"},
        "SPR = CK/8\r\nCPHA = 1\r\nCPOL = 0\r\nMSTR = 1\r\nDORD = 0\r\nSPE = 1\r\nSPIE = 0",
        "ldi r16, (1<<SPE)|(1<<MSTR)|(1<<CPHA)|(1<<SPR0)\nout SPCR, r16\nsbi SPSR, SPI2X"},
    {"SPI_NormalSpeed_ATmega163", "ATmega163", skSPI, {3, 0, 1, 0, 1, 0, 1, 0}, {"171->r16", "r16->SPCR", "0->SPI2X"},
        "SPR = CK/128\r\nCPHA = 0\r\nCPOL = 1\r\nMSTR = 0\r\nDORD = 1\r\nSPE = 0\r\nSPIE = 1",
        "ldi r16, (1<<SPIE)|(1<<DORD)|(1<<CPOL)|(1<<SPR1)|(1<<SPR0)\nout SPCR, r16\ncbi SPSR, SPI2X"},
    {"SPI_NoDoubleSpeedBit_AT90S8515", "AT90S8515", skSPI, {1, 0, 0, 0, 0, 0, 0, 1}, {"1->r16", "r16->SPCR"},
        "SPR = CK/16\r\nCPHA = 0\r\nCPOL = 0\r\nMSTR = 0\r\nDORD = 0\r\nSPE = 0\r\nSPIE = 0",
        "ldi r16, (1<<SPR0)\nout SPCR, r16"},

    // ---------------------------------------------------------------- UARTs
    {"UART_ControlAndBaud_AT90S8515", "AT90S8515", skUART, Zeros(20, {1, 1, 0, 1, 0, 0, 0, 1, 1, 25, 0, 1}),
        {"156->r16", "r16->UCR", "25->r16", "r16->UBRR"},
        "Receiver:\r\n   Enabled\r\n   Complete Interrupt Enable\r\rTransmitter:\r\n   Enabled\r\n\r\n9 Bit Characters\r\n"
        "UBRR = 25\r\n  ( Baud Rate = 9615 )",
        "ldi r16, (1<<RXCIE)|(1<<RXEN)|(1<<TXEN)|(1<<CHR9)\nout UCR, r16\nldi r16, 25\nout UBRR, r16"},
    {"UART_HighBitsFirst_ATmega163", "ATmega163", skUART, Zeros(20, {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 3, 1, 1, 1}),
        {"UBRRHI->r16", "r16&#hF0", "r16!3", "r16->UBRRHI", "255->r16", "r16->UBRR", "1->U2X"},
        "UBRR = 1023\r\n  ( Baud Rate = 488 )\r\nDouble Speed",
        "in r16, UBRRHI\nandi r16, 0xF0\nori r16, 3\nout UBRRHI, r16\nldi r16, 255\nout UBRR, r16\nsbi UCSRA, U2X"},
    {"UART1_HighNibble_ATmega161", "ATmega161", skUART1, Zeros(20, {0, 0, 0, 1, 1, 0, 0, 0, 1, 12, 2, 1, 0, 1}),
        {"72->r16", "r16->UCSR1B", "UBRRHI->r16", "r16&#h0F", "r16!32", "r16->UBRRHI", "12->r16", "r16->UBRR1",
            "0->U2X1"},
        "Receiver:\r\n   Disabled\r\rTransmitter:\r\n   Enabled\r\n   Complete Interrupt Enable\r\n\r\n"
        "UBRR = 524\r\n  ( Baud Rate = 476 )",
        "ldi r16, (1<<TXCIE)|(1<<TXEN)\nout UCSR1B, r16\nin r16, UBRRH\nandi r16, 0x0F\nori r16, 0x20\n"
        "out UBRRH, r16\nldi r16, 12\nout UBRR1, r16\ncbi UCSR1A, U2X"},
    {"UART0_LowNibble_Russian_ATmega161", "ATmega161", skUART0, Zeros(20, {1, 0, 1, 0, 0, 1, 1, 0, 1, 51, 1, 1, 1, 1}),
        {"51->r16", "r16->UCSR0B", "UBRRHI->r16", "r16&#hF0", "r16!1", "r16->UBRRHI", "51->r16", "r16->UBRR0",
            "1->U2X0"},
        "Приемник:\r\n   Включен\r\n   8-й бит данных\r\rПередатчик:\r\n   Отключен\r\n   8-й бит данных\r\n"
        "   Прерывание по освобождении регистра данных\r\n\r\nUBRR = 307\r\n  ( Baud Rate = 1623 )\r\nДвойная скорость",
        "ldi r16, (1<<RXEN)|(1<<UDRIE)|(1<<RXB8)|(1<<TXB8)\nout UCSR0B, r16\nin r16, UBRRH\nandi r16, 0xF0\n"
        "ori r16, 1\nout UBRRH, r16\nldi r16, 51\nout UBRR0, r16\nsbi UCSR0A, U2X",
        'R'},
    {"UART_NothingWritten_AT90S2313", "AT90S2313", skUART, Zeros(20, {1, 1, 1, 1, 1, 1, 1, 1, 0, 9, 9, 0, 1, 1}), {},
        "", ""},
};

class SetterPages : public ::testing::TestWithParam<TSetterCase> {};

// The chips' -mmcu for avr-as, from the table the template tests share.
std::string McuOf(const std::string& chip)
{
    static const std::map<std::string, std::string> mcus = [] {
        std::map<std::string, std::string> m;
        std::istringstream in(ReadTextFile(TRELMIX_TEST_DATA "/templates/chips.txt"));
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            std::vector<std::string> cells;
            std::istringstream fields(line);
            for (std::string cell; std::getline(fields, cell, '|');) {
                const auto first = cell.find_first_not_of(' ');
                const auto last = cell.find_last_not_of(' ');
                cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
            }
            if (cells.size() == 3)
                m[cells[0]] = cells[2];
        }
        return m;
    }();
    const auto it = mcus.find(chip);
    return it == mcus.end() ? "" : it->second;
}

std::vector<std::uint16_t> Words(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        words.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
    return words;
}

TEST_P(SetterPages, StatementsDescriptionAndWords)
{
    const TSetterCase& c = GetParam();
    TCompilerRig rig;
    ASSERT_TRUE(rig.Load(c.Chip)) << c.Chip;
    rig.Setter.SetLanguage(c.Language);
    ASSERT_TRUE(rig.Setter.ComponentExists(c.Kind));

    // The object as the compiler reaches it: a setter record under the
    // machine model's cursor.
    TTestPage page;
    TEObj object(&page.Current);
    object.ObjType = 'S';
    TSetterPayload(c.Kind, c.Payload).StoreInto(object);
    page.SetBytes(std::vector<std::uint8_t>(static_cast<std::size_t>(object.Size())));
    object.Write();
    rig.Model.Cursor.SetPageRef(&page.Current);
    rig.Model.Cursor.Pos = 0;
    rig.Model.Cursor.Read();

    TRecordingStatements recording;
    rig.Setter.CompileSetter(recording);
    EXPECT_EQ(recording.Statements, c.Statements);
    EXPECT_EQ(Utf8(rig.Setter.GetCommentary(rig.Model.Cursor)), c.Description);

    if (!AvrCompilerFound())
        GTEST_SKIP() << "avr-gcc is not installed: the words are not compared";
    const std::vector<std::uint16_t> words = rig.CompileSetters({c.Kind, c.Payload});
    const std::string mcu = McuOf(c.Chip);
    ASSERT_FALSE(mcu.empty()) << c.Chip;
    const TAvrBuild reference = BuildAvr("t.S", std::string("#define __SFR_OFFSET 0\n#include <avr/io.h>\n") +
        c.Assembly + "\n", mcu, {"-nostartfiles", "-nostdlib"});
    ASSERT_TRUE(reference.Ok) << reference.Errors;
    EXPECT_EQ(words, Words(reference.Flash));
}

INSTANTIATE_TEST_SUITE_P(Table, SetterPages, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<TSetterCase>& info) { return std::string(info.param.Name); });

// What the pages keep and how the watchdog is turned off, chip by chip.
// The bits kept are those of the register the page does not offer; the
// turn-off sequence is checked against avr-libc's header of the chip
// (WDTOE where it defines it).
struct TChipRule {
    const char* Chip;
    bool TurnOffSequence;     // WDTOE and WDE together, then WDE 0
    const char* MCUCRKept;    // the mask kept by a read-modify-write of MCUCR, or ""
    const char* ADMUXKept;    // the same for ADMUX
};

void PrintTo(const TChipRule& c, std::ostream* os)
{
    *os << c.Chip;
}

const TChipRule ChipRules[] = {
    {"AT90S1200", false, "", ""},
    {"AT90S2313", true, "", ""},
    {"AT90S2323", true, "", ""},
    {"AT90S2333", true, "", "#h40"},
    {"AT90S2343", true, "", ""},
    {"AT90S4414", true, "#hC0", ""},
    {"AT90S4433", true, "", "#h40"},
    {"AT90S4434", true, "", ""},
    {"AT90S8515", true, "#hC0", ""},
    {"AT90S8535", true, "", ""},
    {"ATmega103", true, "#hC0", ""},
    {"ATmega161", true, "#hC0", ""},
    {"ATmega163", true, "", ""},
    {"ATmega603", true, "#hC0", ""},
    {"ATtiny10", true, "", ""},
    {"ATtiny11", true, "", ""},
    {"ATtiny12", true, "", ""},
    {"ATtiny15", true, "", ""},
    {"ATtiny22", true, "", ""},
};

class SetterChipRules : public ::testing::TestWithParam<TChipRule> {};

TEST_P(SetterChipRules, KeptBitsAndWatchdogTurnOff)
{
    const TChipRule& c = GetParam();
    TCompilerRig rig;
    ASSERT_TRUE(rig.Load(c.Chip)) << c.Chip;

    const TStatements off = rig.Setter.Statements({skWDTCR, {0, 0, 1}});
    ASSERT_EQ(off.size(), c.TurnOffSequence ? 4u : 2u);

    const TStatements mcucr = rig.Setter.Statements({skMCUCR, Zeros(9)});
    if (*c.MCUCRKept) {
        ASSERT_GE(mcucr.size(), 4u);
        EXPECT_EQ(mcucr[0], "MCUCR->r16");
        EXPECT_EQ(mcucr[1], std::string("r16&") + c.MCUCRKept);
    } else {
        EXPECT_EQ(mcucr[0], "0->r16");
    }

    if (rig.Setter.ComponentExists(skADC)) {
        const TStatements admux = rig.Setter.Statements({skADC, Zeros(11, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1})});
        if (*c.ADMUXKept) {
            EXPECT_EQ(admux, (TStatements{"ADMUX->r16", std::string("r16&") + c.ADMUXKept, "r16!1", "r16->ADMUX"}));
        } else {
            EXPECT_EQ(admux, (TStatements{"1->r16", "r16->ADMUX"}));
        }
    } else {
        EXPECT_STREQ(c.ADMUXKept, "");
    }

    if (!AvrCompilerFound())
        GTEST_SKIP() << "avr-gcc is not installed: the turn-off words are not compared";
    const TAvrBuild reference = BuildAvr("t.S",
        "#define __SFR_OFFSET 0\n#include <avr/io.h>\n"
        "#ifdef WDTOE\nldi r16, (1<<WDTOE)|(1<<WDE)\nout WDTCR, r16\n#endif\n"
        "ldi r16, 0\nout WDTCR, r16\n",
        McuOf(c.Chip), {"-nostartfiles", "-nostdlib"});
    ASSERT_TRUE(reference.Ok) << reference.Errors;
    EXPECT_EQ(rig.CompileSetters({skWDTCR, {0, 0, 1}}), Words(reference.Flash));
}

INSTANTIATE_TEST_SUITE_P(Chips, SetterChipRules, ::testing::ValuesIn(ChipRules),
    [](const ::testing::TestParamInfo<TChipRule>& info) { return std::string(info.param.Chip); });

} // namespace
