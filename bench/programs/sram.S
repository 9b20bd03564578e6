; SRAM loads and stores: LDS and STS, LD and ST through X, Y and Z plain,
; with post-increment and pre-decrement, LDD and STD with displacements,
; on bytes from 0x0100 on. 48 cycles a step, 65536 * OUTER steps; then
; CLI, SLEEP.
        .equ OUTER, 16
        .text
        ldi     r28, 0x00       ; Y = 0x0200
        ldi     r29, 0x02
        ldi     r30, 0x00       ; Z = 0x0300
        ldi     r31, 0x03
        ldi     r23, OUTER
        clr     r24             ; inner count, 65536
        clr     r25
step:
        lds     r0, 0x0100
        sts     0x0101, r0
        lds     r1, 0x0102
        sts     0x0103, r1
        ldi     r26, 0x04       ; X = 0x0104
        ldi     r27, 0x01
        ld      r2, X+
        ld      r3, X+
        st      X+, r2
        st      X, r3
        ld      r4, -X
        st      -X, r4
        ld      r5, Y
        st      Y, r5
        ldd     r6, Y+1
        std     Y+2, r6
        ld      r7, Z
        st      Z, r7
        ldd     r8, Z+3
        std     Z+4, r8
        ld      r9, Z+
        st      -Z, r9
        sbiw    r24, 1
        brne    step
        dec     r23
        brne    step
        cli
        sleep
        nop
