; The benchmark's core-only program: a 32-bit linear congruential
; generator, x := x * 1664525 + 1013904223 (mod 2^32), 65536 * OUTER times
; from x = 1, with MUL for the eight partial products that reach the low
; 32 bits. x ends in r19:r16 and in SRAM at 0x60 to 0x63; then CLI, SLEEP.
; 46 cycles a step, about 3 million per OUTER.
        .equ OUTER, 32
        .text
        clr     r2              ; a zero for the carries
        ldi     r16, 1          ; x
        clr     r17
        clr     r18
        clr     r19
        ldi     r20, 0x0D       ; 1664525 = 0x0019660D
        ldi     r21, 0x66
        ldi     r22, 0x19
        ldi     r23, OUTER
        clr     r28             ; inner count, 65536
        clr     r29
step:
        mul     r16, r20        ; byte 0 and 1
        movw    r24, r0
        clr     r26
        clr     r27
        mul     r16, r21        ; byte 1
        add     r25, r0
        adc     r26, r1
        adc     r27, r2
        mul     r17, r20
        add     r25, r0
        adc     r26, r1
        adc     r27, r2
        mul     r16, r22        ; byte 2
        add     r26, r0
        adc     r27, r1
        mul     r17, r21
        add     r26, r0
        adc     r27, r1
        mul     r18, r20
        add     r26, r0
        adc     r27, r1
        mul     r17, r22        ; byte 3
        add     r27, r0
        mul     r18, r21
        add     r27, r0
        mul     r19, r20
        add     r27, r0
        subi    r24, 0xA1       ; + 1013904223 = - 0xC3910CA1
        sbci    r25, 0x0C
        sbci    r26, 0x91
        sbci    r27, 0xC3
        movw    r16, r24
        movw    r18, r26
        sbiw    r28, 1
        brne    step
        dec     r23
        brne    step
        sts     0x60, r16
        sts     0x61, r17
        sts     0x62, r18
        sts     0x63, r19
        cli
        sleep
        nop
