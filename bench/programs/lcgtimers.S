; The LCG loop of lcg.S with the chip's timers and watchdog at work:
; timers 0, 1 and 2 count the undivided clock (no interrupts), the
; watchdog runs with its longest time-out and a WDR in every step keeps it
; from resetting. x ends in r19:r16 and in SRAM at 0x60 to 0x63 as in
; lcg.S; then CLI, SLEEP. 47 cycles a step.
        .equ OUTER, 32
        .text
        ldi     r16, 1
        out     0x33, r16       ; TCCR0: CK
        out     0x2E, r16       ; TCCR1B: CK
        out     0x25, r16       ; TCCR2: CK
        ldi     r16, 0x0F
        out     0x21, r16       ; WDTCR: WDE, WDP 7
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
        wdr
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
