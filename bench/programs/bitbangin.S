; Bit-banging on a port of inputs: DDRB clear, so that every write of
; PORTB switches the pull-ups of pins nothing reads.
        .equ DIRECTION, 0x00
        .include "bitbang.inc"
