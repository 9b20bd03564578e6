; Register arithmetic: the two-register and immediate forms, the
; one-register forms, moves and compares, on values that change each step.
; 30 cycles a step, 65536 * OUTER steps; then CLI, SLEEP.
        .equ OUTER, 24
        .text
        ldi     r16, 0x35
        ldi     r17, 0xA7
        ldi     r23, OUTER
        clr     r24             ; inner count, 65536
        clr     r25
step:
        add     r16, r24
        adc     r17, r25
        mov     r2, r16
        sub     r2, r17
        sbc     r3, r16
        and     r2, r17
        or      r3, r16
        eor     r4, r2
        movw    r6, r2
        inc     r6
        dec     r7
        com     r4
        neg     r5
        lsr     r6
        ror     r7
        asr     r4
        swap    r5
        subi    r16, 0x13
        sbci    r17, 0x02
        andi    r16, 0xFE
        ori     r17, 0x01
        ldi     r18, 0x5A
        cp      r16, r18
        cpc     r17, r18
        cpi     r16, 0x40
        add     r5, r6
        adc     r4, r7
        sbiw    r24, 1
        brne    step
        dec     r23
        brne    step
        cli
        sleep
        nop
