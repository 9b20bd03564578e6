; The call piece: the compiler copies it in front of every object that
; carries a stop point and patches in the stop number (words 5 and 9) and
; the monitor's entries: the halt entry (the monitor + 3) at words 6 and 7,
; and the resume entry (the monitor itself) at words 10 and 11. On the
; AT90S family these are LDI pairs loading Z for ICALL, on the ATmega
; family the address fields of CALLs. Assembled with FAMILY=1 or 2.
;
; The piece saves r26, r30 and r31, the registers it needs, as the top of
; the monitor's register frame; the halt call's return address comes below
; them, and the monitor saves the rest.

        .include "Layout.inc"
        .text
piece:
        push r26                ; 0: frame byte SP + 20
        push r30                ; 1: SP + 19
        push r31                ; 2: SP + 18
        nop                     ; 3, 4: the patched words stand at 5 on
        nop
        at_word 5
        ldi r26, 0              ; 5: the stop number
.if FAMILY == 1
        ldi r30, 0              ; 6: the halt entry, low byte
        ldi r31, 0              ; 7: high byte
        icall                   ; 8: return address at SP + 16, SP + 17
.else
        call 0                  ; 6, 7: the halt entry
        nop                     ; 8
.endif
        at_word 9
        ldi r26, 0              ; 9: the stop number
.if FAMILY == 1
        ldi r30, 0              ; 10: the resume entry, low byte
        ldi r31, 0              ; 11: high byte
        icall                   ; 12
.else
        call 0                  ; 10, 11: the resume entry
.endif
        pop r31
        pop r30
        pop r26
