; LED blinker for the AT90S2313: the LED on PB0 goes on and off.
; avr-gcc -mmcu=at90s2313 -nostartfiles -nostdlib Blink.S
#define __SFR_OFFSET 0
#include <avr/io.h>

Start:
        ldi     r16, 0xDF       ; the stack at the top of the SRAM
        out     SPL, r16
        ldi     r16, 1
        out     DDRB, r16
        ldi     r19, 0
Loop:
        eor     r19, r16
        out     PORTB, r19
        ldi     r18, 20
Outer:
        ldi     r17, 0
Inner:
        dec     r17
        brne    Inner
        dec     r18
        brne    Outer
        rjmp    Loop
