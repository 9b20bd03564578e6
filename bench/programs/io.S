; I/O registers: OUT to and IN from port B, the EEPROM data and address
; registers and the TWI address register, the values changing each step.
; 16 cycles a step, 65536 * OUTER steps; then CLI, SLEEP.
        .equ OUTER, 48
        .equ TWAR, 0x02
        .equ EEARL, 0x1E
        .equ EEDR, 0x1D
        .equ PORTB, 0x18
        .equ PINB, 0x16
        .text
        ldi     r23, OUTER
        clr     r24             ; inner count, 65536
        clr     r25
step:
        out     PORTB, r24
        out     EEDR, r25
        out     EEARL, r24
        out     TWAR, r25
        in      r16, PORTB
        in      r17, EEDR
        in      r18, PINB
        in      r19, TWAR
        out     EEDR, r16
        in      r20, EEARL
        out     PORTB, r17
        in      r21, EEDR
        sbiw    r24, 1
        brne    step
        dec     r23
        brne    step
        cli
        sleep
        nop
