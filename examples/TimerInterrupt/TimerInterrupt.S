; Timer interrupt for the AT90S8515: timer 0 at the clock divided by 64;
; each overflow toggles the LED on PB0.
; avr-gcc -mmcu=at90s8515 -nostartfiles -nostdlib TimerInterrupt.S
#define __SFR_OFFSET 0
#include <avr/io.h>

        rjmp    Start           ; reset
        reti                    ; EXT_INT0
        reti                    ; EXT_INT1
        reti                    ; TIMER1_CAPT
        reti                    ; TIMER1_COMPA
        reti                    ; TIMER1_COMPB
        reti                    ; TIMER1_OVF
        rjmp    Timer0Overflow  ; TIMER0_OVF
        reti                    ; SPI_STC
        reti                    ; UART_RX
        reti                    ; UART_UDRE
        reti                    ; UART_TX
        reti                    ; ANA_COMP
Start:
        ldi     r16, 0x02
        out     SPH, r16
        ldi     r16, 0x5F
        out     SPL, r16
        ldi     r20, 1
        out     DDRB, r20
        ldi     r16, 3
        out     TCCR0, r16
        ldi     r16, 2
        out     TIMSK, r16
        sei
Idle:
        rjmp    Idle

Timer0Overflow:
        push    r16
        in      r16, SREG
        push    r16
        in      r16, PORTB
        eor     r16, r20
        out     PORTB, r16
        pop     r16
        out     SREG, r16
        pop     r16
        reti
