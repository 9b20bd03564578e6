; OUTs to PORTB with DDRB clear, each writing the value the port already
; holds: 10 cycles a step, 65536 * OUTER steps; then CLI, SLEEP.
        .equ OUTER, 48
        .equ PORTB, 0x18
        .text
        ldi     r16, 0x5A
        out     PORTB, r16
        ldi     r23, OUTER
        clr     r24             ; inner count, 65536
        clr     r25
step:
        out     PORTB, r16
        out     PORTB, r16
        out     PORTB, r16
        out     PORTB, r16
        out     PORTB, r16
        out     PORTB, r16
        sbiw    r24, 1
        brne    step
        dec     r23
        brne    step
        cli
        sleep
        nop
