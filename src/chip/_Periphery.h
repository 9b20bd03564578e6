#pragma once
// Chip-independent descriptions of the on-chip peripherals: three
// timer/counters, the SPI, the ADC, the UART in three variants, the analog
// comparator and the sleep-mode control. The setter pages and the
// simulator's peripheral windows never spell a register or bit name: after
// every chip load each description finds its registers and bits by exact
// name (letter case included) in the chip's name tables and records where
// they are. A peripheral whose main register the chip lacks is absent.
//
// A slot that was not found holds -1; every I/O accessor of the machine
// model ignores it (writes do nothing, reads give 0, False or -1), so users
// of a slot never test it before an access. Missing names are reported in
// error boxes while the chip loads; they never fail the load.
//
// The descriptions also hold the caption lists that the dialogs and windows
// show. The chip loader empties and refills the chip-dependent ones (clock
// sources, ADC inputs, sleep modes) before it calls AutoDetect.
//
// All texts are Windows-1251, as the chip description spells them.

#include "chip/_Chip.h"
#include "chip/_WComponents.h"
#include "platform/UserServices.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A register as a description records it: the index of its name in the I/O
// register name table and its I/O register number; both -1 when the chip
// has no register of that name.
struct TRegisterSlot {
    std::int32_t Index = -1;
    std::int32_t Number = -1;

    bool Found() const { return Index >= 0; }
};

// Where detection finds the selected chip's names. Every look-up is exact,
// letter case included, and gives the last entry of the table so named:
// when several names can fill one slot, the one latest in the table wins.
class IPeripheryChipNames {
public:
    virtual ~IPeripheryChipNames() = default;

    // An I/O register of the chip.
    virtual TRegisterSlot FindIORegister(std::string_view name) const = 0;
    // One of the chip's own I/O bits: its index in the I/O bit table. The
    // program's declarations come after the chip's bits and never stand
    // in for a bit the chip lacks.
    virtual std::int32_t FindChipIOBit(std::string_view name) const = 0;
    // A pin with the input-function name: its index in the pin table.
    virtual std::int32_t FindPinFunction(std::string_view name) const = 0;
    // The port name of a pin ("PB0"), empty when it has none.
    virtual std::string PinPortName(std::int32_t pin) const = 0;
};

// The look-ups in the machine model's tables.
class TWComponentsChipNames : public IPeripheryChipNames {
public:
    explicit TWComponentsChipNames(const TWComponents& components) : Components(components) {}

    TRegisterSlot FindIORegister(std::string_view name) const override;
    std::int32_t FindChipIOBit(std::string_view name) const override;
    std::int32_t FindPinFunction(std::string_view name) const override;
    std::string PinPortName(std::int32_t pin) const override;

private:
    const TWComponents& Components;
};

// A bit slot is the bit's index in the machine model's I/O bit table; a pin
// slot the pin's index in the pin table. -1 when not found.
inline constexpr std::int32_t NoSlot = -1;

using TCaptionList = std::vector<std::string>;

// What every description shares: the peripheral is present in the selected
// chip. Setter pages that look up their own registers derive from it too.
class TCustomPeripherialComponent {
public:
    bool Exists = false;
};

class TCustomTimer : public TCustomPeripherialComponent {
public:
    explicit TCustomTimer(std::int32_t index);

    void Detect(IUserServices& ui, const IPeripheryChipNames& names);

    // The compare-output list that fits the timer's mode: the PWM list only
    // when the chip has both a compare-output field and a PWM field.
    const TCaptionList& GetCOMModes(bool pwmOn) const;
    // A combo box's items refilled with GetCOMModes, keeping its selection.
    void FillCOMModes(TCaptionList& items, std::int32_t& itemIndex, bool pwmOn) const;
    void FillPWMModes();

    // Number of clock sources the chip description gives.
    std::int32_t CSCount() const { return static_cast<std::int32_t>(CSCaptions.size()); }

    std::int32_t Index;
    std::string IndexText;

    // Registers.
    TRegisterSlot TCNT;  // TCNTn or TCNTnL
    TRegisterSlot TCNTH; // TCNTnH: found on a 16-bit timer
    TRegisterSlot TCCRA; // TCCRn or TCCRnA
    TRegisterSlot TCCRB; // TCCRnB
    TRegisterSlot OCRA;  // OCRn, OCRnA or OCRnAL
    TRegisterSlot OCRAH;
    TRegisterSlot OCRB; // OCRnB or OCRnBL
    TRegisterSlot OCRBH;
    TRegisterSlot ICR; // ICRn or ICRnL
    TRegisterSlot ICRH;

    // Bits; CS0, PWM0, COMA0 and COMB0 are the lowest bits of their fields.
    std::int32_t CS0 = NoSlot;
    std::int32_t CTC = NoSlot;
    std::int32_t ICES = NoSlot;
    std::int32_t ICNC = NoSlot;
    std::int32_t PWM0 = NoSlot; // PWMn or PWMn0
    std::int32_t PWM1 = NoSlot;
    std::int32_t COMA0 = NoSlot; // COMn0 or COMnA0
    std::int32_t COMB0 = NoSlot;
    std::int32_t FOCA = NoSlot; // FOCn or FOCnA
    std::int32_t FOCB = NoSlot;
    std::int32_t TOIE = NoSlot;
    std::int32_t OCIEA = NoSlot; // OCIEn or OCIEnA
    std::int32_t OCIEB = NoSlot;
    std::int32_t TICIE = NoSlot;
    std::int32_t TOV = NoSlot;
    std::int32_t OCFA = NoSlot; // OCFn or OCFnA
    std::int32_t OCFB = NoSlot;
    std::int32_t ICF = NoSlot;
    std::int32_t AS = NoSlot;
    std::int32_t TCNUB = NoSlot;
    std::int32_t OCRUB = NoSlot;
    std::int32_t TCRUB = NoSlot;

    // "A" when the chip names compare output A / force output A with the
    // unit letter (COMnA0, FOCnA), else empty; the setter builds its texts
    // with them.
    std::string COMLetter;
    std::string FOCLetter;

    std::int32_t CSBitCount = 0;  // width of the clock-select field
    std::int32_t PWMBitCount = 0; // 0, 1 or 2
    std::int32_t PWMCount = 0;    // 0, 2 or 4 captions
    std::int32_t COMCount = 4;

    TCaptionList CSCaptions; // filled by the chip loader
    const TCaptionList COMCaptions;
    const TCaptionList PWMCOMCaptions;
    TCaptionList PWMCaptions;
};

class TCustomSPI : public TCustomPeripherialComponent {
public:
    TCustomSPI();

    void Detect(IUserServices& ui, const IPeripheryChipNames& names);

    // Dividers for the rate bits: the double-speed ones only when the chip
    // has SPI2X. No string work, so the simulator may call it every cycle.
    void SelectPrescalers(bool doubleSpeed);
    // The divider the table selected for doubleSpeed gives the rate bits
    // (0 to 3), without selecting it.
    std::int32_t DividerFor(bool doubleSpeed, std::int32_t rate) const;
    // Selects, then rebuilds RateCaptions.
    void FillPrescalers(bool doubleSpeed);

    TRegisterSlot SPCR;
    TRegisterSlot SPSR;
    TRegisterSlot SPDR;

    std::int32_t SPR0 = NoSlot; // lowest rate bit
    std::int32_t SPR1 = NoSlot;
    std::int32_t CPHA = NoSlot;
    std::int32_t CPOL = NoSlot;
    std::int32_t MSTR = NoSlot;
    std::int32_t DORD = NoSlot;
    std::int32_t SPE = NoSlot;
    std::int32_t SPIE = NoSlot;
    std::int32_t SPI2X = NoSlot;
    std::int32_t WCOL = NoSlot;
    std::int32_t SPIF = NoSlot;

    std::array<std::int32_t, 4> Dividers{4, 16, 64, 128};
    TCaptionList RateCaptions;
};

class TCustomADC : public TCustomPeripherialComponent {
public:
    TCustomADC();

    void Detect(IUserServices& ui, const IPeripheryChipNames& names);

    // The chip's "ADPS_000:" value: whether prescaler code 0 divides by 2
    // (not 0) or is invalid (0).
    void SetFirstPrescaler(std::uint32_t adps000);

    // The two sets of reference captions; port: the AREF pin's port name.
    static TCaptionList SeparateAREFReferences();
    static TCaptionList PortPinAREFReferences(const std::string& port);

    std::int32_t MuxCount() const { return static_cast<std::int32_t>(MuxCaptions.size()); }
    static constexpr std::int32_t PrescalerCount = 8;

    TRegisterSlot ADCL;
    TRegisterSlot ADCH;
    TRegisterSlot ADCSR;
    TRegisterSlot ADMUX;

    std::int32_t MUX0 = NoSlot; // lowest input bit
    std::int32_t MUX4 = NoSlot;
    std::int32_t ADPS0 = NoSlot; // lowest prescaler bit
    std::int32_t ADIE = NoSlot;
    std::int32_t ADIF = NoSlot;
    std::int32_t ADFR = NoSlot;
    std::int32_t ADSC = NoSlot;
    std::int32_t ADEN = NoSlot;
    std::int32_t ADLAR = NoSlot;
    std::int32_t REFS0 = NoSlot; // lowest reference bit

    std::int32_t MuxBitCount = 3; // 5 with MUX4

    TCaptionList MuxCaptions; // filled by the chip loader
    TCaptionList PrescalerCaptions;
    // Division factor of each prescaler code; 0 marks an invalid code.
    std::array<std::int32_t, PrescalerCount> Dividers{0, 2, 4, 8, 16, 32, 64, 128};
    // The reference choices by REFS code. A chip whose AREF input is a
    // function of a port pin (the ATtiny15's PB0) has VCC, AREF on that
    // pin and the internal reference without and with a capacitor on it;
    // the others AREF, AVCC, a reserved code and the internal reference.
    TCaptionList ReferenceCaptions;
    std::int32_t AREFPin = NoSlot;

    std::uint32_t ADPS000 = 0;
    // Where the ADC model starts its conversion countdown.
    std::int32_t ConversionCount = 0;
};

class TCustomUART : public TCustomPeripherialComponent {
public:
    // -1 for a chip's single UART, 0 and 1 for the numbered ones.
    explicit TCustomUART(std::int32_t index);

    void Detect(IUserServices& ui, const IPeripheryChipNames& names);

    // Bits per second at clockFrequency hertz for the baud-rate register
    // value (low byte, high bits) and the double-speed bit.
    std::int32_t BaudRate(std::int32_t low, std::int32_t high, bool doubleSpeed, std::int32_t clockFrequency) const;

    std::int32_t Index;
    std::string Suffix;

    TRegisterSlot UDR;
    TRegisterSlot UBRR;
    TRegisterSlot UBRRHI; // one register for the high bits of both numbered UARTs
    TRegisterSlot UCR;
    TRegisterSlot USR;
    TRegisterSlot UCSRA;
    TRegisterSlot UCSRB;

    std::int32_t UBRR8 = NoSlot; // baud-rate bit 8 inside UBRRHI
    std::int32_t MPCM = NoSlot;
    std::int32_t U2X = NoSlot;
    std::int32_t OR = NoSlot;
    std::int32_t FE = NoSlot;
    std::int32_t UDRE = NoSlot;
    std::int32_t TXC = NoSlot;
    std::int32_t RXC = NoSlot;
    std::int32_t TXB8 = NoSlot;
    std::int32_t RXB8 = NoSlot;
    std::int32_t CHR9 = NoSlot;
    std::int32_t TXEN = NoSlot;
    std::int32_t RXEN = NoSlot;
    std::int32_t UDRIE = NoSlot;
    std::int32_t TXCIE = NoSlot;
    std::int32_t RXCIE = NoSlot;
};

class TCustomAC : public TCustomPeripherialComponent {
public:
    void Detect(IUserServices& ui, const IPeripheryChipNames& names);

    TRegisterSlot ACSR;

    std::int32_t ACIS0 = NoSlot; // lowest mode bit
    std::int32_t ACIC = NoSlot;
    std::int32_t ACIE = NoSlot;
    std::int32_t ACI = NoSlot;
    std::int32_t ACO = NoSlot;
    std::int32_t ACD = NoSlot;

    // The pins with the input functions "AC+" and "AC-".
    std::int32_t PositivePin = NoSlot;
    std::int32_t NegativePin = NoSlot;
};

class TCustomSleepMode {
public:
    void Detect(IUserServices& ui, const IPeripheryChipNames& names);

    bool Exists = false;

    std::int32_t SE = NoSlot;
    std::int32_t SM = NoSlot;
    // The lowest sleep-mode bit: SM0, or SM on a chip with a single
    // sleep-mode bit.
    std::int32_t SM0 = NoSlot;
    std::int32_t SM1 = NoSlot;

    TCaptionList Captions; // filled by the chip loader
};

// The owner of the descriptions. It takes the chip loader's hand-offs: the
// chip's caption lists, the ADC's first prescaler, and the detection once
// the machine model holds the new chip.
class TPeripherialComponents : public IChipListener {
public:
    TPeripherialComponents(IUserServices& ui, const IPeripheryChipNames& names);
    // Detection in the machine model's tables.
    TPeripherialComponents(IUserServices& ui, const TWComponents& components);
    TPeripherialComponents(const TPeripherialComponents&) = delete;
    TPeripherialComponents& operator=(const TPeripherialComponents&) = delete;

    // Every description finds its registers and bits again, in the order
    // timers 0 to 2, SPI, ADC, UART, UART0, UART1, comparator, sleep mode.
    void AutoDetect() override;

    // The chip loader's lists: each replaces what the previous chip gave.
    void SetADCMux(const std::vector<std::string>& captions) override;
    void SetFirstPrescaler(std::uint32_t adps000) override;
    void SetTimerClockSources(std::int32_t timer, const std::vector<std::string>& captions) override;
    void SetSleepModes(const std::vector<std::string>& captions) override;

    std::array<TCustomTimer, 3> Timers;
    TCustomSPI SPI;
    TCustomADC ADC;
    TCustomUART UART;
    TCustomUART UART0;
    TCustomUART UART1;
    TCustomAC AC;
    TCustomSleepMode SleepMode;

private:
    IUserServices& UI;
    std::unique_ptr<IPeripheryChipNames> OwnNames;
    const IPeripheryChipNames& Names;
};
