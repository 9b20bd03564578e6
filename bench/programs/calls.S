; Calls and returns: RCALL, CALL and ICALL to a leaf that returns at once,
; and a call of a routine that calls the leaf itself. 42 cycles a step,
; 65536 * OUTER steps; then CLI, SLEEP.
        .equ OUTER, 16
        .equ SPL, 0x3D
        .equ SPH, 0x3E
        .text
        ldi     r16, 0x5F       ; the stack at the end of SRAM, 0x045F
        out     SPL, r16
        ldi     r16, 0x04
        out     SPH, r16
        ldi     r23, OUTER
        clr     r24             ; inner count, 65536
        clr     r25
step:
        rcall   leaf
        call    leaf
        rcall   nested
        ldi     r30, pm_lo8(leaf)
        ldi     r31, pm_hi8(leaf)
        icall
        sbiw    r24, 1
        brne    step
        dec     r23
        brne    step
        cli
        sleep
        nop
nested:
        rcall   leaf
        ret
leaf:
        ret
