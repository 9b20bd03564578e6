; Two parts for the ATmega103: the main loop calls Toggle, placed above
; 64 KB at word 32768.
; avr-gcc -mmcu=atmega103 -nostartfiles -nostdlib FarCall.S
#define __SFR_OFFSET 0
#include <avr/io.h>

Start:
        ldi     r16, hi8(RAMEND)
        out     SPH, r16
        ldi     r16, lo8(RAMEND)
        out     SPL, r16
        out     DDRB, r16
Loop:
        call    Toggle
        rjmp    Loop

        .org    32768 * 2
Toggle:
        in      r16, PORTB
        com     r16
        out     PORTB, r16
        ret
