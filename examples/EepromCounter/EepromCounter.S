; EEPROM counter for the AT90S1200: counts the resets in the EEPROM byte
; Count and shows the count on port B.
; avr-gcc -mmcu=at90s1200 -nostartfiles -nostdlib EepromCounter.S
#define __SFR_OFFSET 0
#include <avr/io.h>

        .section .eeprom,"aw",@progbits
Count:  .byte   0

        .text
Start:
        ldi     r16, 0xFF
        out     DDRB, r16
        ldi     r16, lo8(Count)
        out     EEAR, r16
        sbi     EECR, EERE
        in      r17, EEDR
        inc     r17
        out     EEDR, r17
        sbi     EECR, EEWE
        out     PORTB, r17
Done:
        rjmp    Done
