; PUSH and POP: sixteen registers pushed and popped again in reverse
; order. 68 cycles a step, 65536 * OUTER steps; then CLI, SLEEP.
        .equ OUTER, 12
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
        .irp    r, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
        push    r\r
        .endr
        .irp    r, 15,14,13,12,11,10,9,8,7,6,5,4,3,2,1,0
        pop     r\r
        .endr
        sbiw    r24, 1
        brne    step
        dec     r23
        brne    step
        cli
        sleep
        nop
