; The call piece: the compiler copies it in front of every object that
; carries a stop point and patches in the stop number (words 5 and 9) and
; the monitor's two halt entries: the one for a program whose interrupts
; are off (the monitor + 3) at words 6 and 7, and the one for a program
; whose interrupts were on (the monitor itself) at words 10 and 11. On the
; AT90S family these are LDI pairs loading Z for ICALL, on the ATmega
; family the address fields of CALLs. Assembled with FAMILY=1 or 2.
;
; The piece saves r26, r30 and r31, the registers it needs, as the top of
; the monitor's register frame; the halt call's return address comes below
; them, and the monitor saves the rest. Interrupts are turned off before
; anything is saved, and the choice of entry tells the monitor whether
; they were on, so no interrupt routine runs while a saved register holds
; a value of the monitor's, or changes one that is put back afterwards.
;
; On Continue the monitor restores everything but r26, r30 and r31, with
; the program's flags in SREG and interrupts still off, and returns to the
; piece's end with the program's SREG in r26: the piece restores r30 and
; r31, sets I again when the program had it set, and restores r26 as the
; one instruction that runs after SEI before an interrupt is taken.

        .include "Layout.inc"
        .text
piece:
        brie interruptsOn       ; 0
        push r26                ; 1: frame byte SP + 20
        push r30                ; 2: SP + 19
        push r31                ; 3: SP + 18
        nop                     ; 4: the patched words stand at 5 on
        at_word 5
        ldi r26, 0              ; 5: the stop number
.if FAMILY == 1
        ldi r30, 0              ; 6: the halt entry with interrupts off, low byte
        ldi r31, 0              ; 7: high byte
        rjmp halt               ; 8
.else
        call 0                  ; 6, 7: the halt entry with interrupts off
        rjmp restore            ; 8
.endif
        at_word 9
interruptsWereOn:
        ldi r26, 0              ; 9: the stop number
.if FAMILY == 1
        ldi r30, 0              ; 10: the halt entry for interrupts on, low byte
        ldi r31, 0              ; 11: high byte
halt:
        icall                   ; 12: return address at SP + 16, SP + 17
.else
        call 0                  ; 10, 11: the halt entry for interrupts on
.endif
restore:
        pop r31
        pop r30
        sbrc r26, 7             ; the program's SREG, from the monitor
        sei
        pop r26                 ; runs before any interrupt is taken
        rjmp end
interruptsOn:
        cli                     ; before anything is saved
        push r26
        push r30
        push r31
        rjmp interruptsWereOn
end:
