; Bit-banging on a port of outputs: DDRB set, every write of PORTB drives
; the pins.
        .equ DIRECTION, 0xFF
        .include "bitbang.inc"
