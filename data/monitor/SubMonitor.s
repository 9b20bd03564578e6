; The monitor program, appended once after the program's last object when
; the program is compiled with the monitor. Assembled with FAMILY=1 (the
; AT90S family) or FAMILY=2 (the ATmega family).
;
; Two halt entries, called by the call pieces with the stop number in r26
; and interrupts off: word 3 for a program that had them off, word 0 for
; one that had them on (the piece turned them off before it saved
; anything).
;
; The halt saves the rest of the register frame below the piece's bytes and
; the return address (20 bytes in all, SP + 1 at the lowest address):
;   SP+1 r29, +2 r28, +3 EECR, +4 EEDR, +5 EEARH, +6 EEARL, +7 I/O 0x03,
;   +8 I/O 0x02, +9 PORTB, +10 DDRB, +11 UCR, +12 SPCR, +13 WDTCR,
;   +14 SREG, +15 r27, +16 and +17 the return address, +18 r31, +19 r30,
;   +20 r26
; and from then on uses only r26 to r31, the EEPROM registers, PORTB and
; DDRB; interrupts stay off and the watchdog is off while the chip is
; halted. SREG in the frame is the program's, I included.
;
; The link to the PC, bit by bit, full duplex (the PC clocks every bit):
;   SCK (PB7) low: the PC offers its bit on MOSI (PB5);
;   the monitor takes it, puts its own bit on MISO (PB6) and pulls the
;   handshake line (PB4) low;
;   SCK high: the PC has taken the bit; the handshake line goes high again.
; Bytes go most significant bit first. At a stop the monitor sends the
; synchronisation word (0x4D6F6E21) and the stop number, then the state:
; every data-space byte from the highest address down to 0, then every
; EEPROM byte the same way. Then it takes command bytes: 0x00 continues
; the program; 0xFF is followed by the new state in the same order (the
; monitor answers each byte with the old one) and the monitor sends the
; state again; any other byte is ignored.
;
; What the new state may not change: the registers r26 to r31 and the I/O
; registers of the frame, which the PC changes through the frame (the
; bytes at SP + 1 to SP + 20), I/O 0x02 and 0x03 (a data or flag register
; of a second UART on some ATmegas: never written back), SREG (also in the
; frame), the registers whose write sets something off: UDR, SPDR,
; the flag registers (TIFR, GIFR, USR, SPSR, ACSR, ADCSR, TWCR), SPMCR,
; and the pin registers PINA to PIND, which only read the pins here but
; whose write toggles the port's outputs on later AVRs (and in simulators
; that model them so).
; The stack pointer is taken as a whole when its low byte arrives; the
; data space is taken without any use of the stack, so a new stack pointer
; and the frame the PC built below it arrive intact wherever they lie. The
; 16-bit registers below 0x100 are read low byte first and written high
; byte first (see the sweep). The EEPROM is written only where a byte
; changed. Reading UDR and SPDR (and I/O 0x03 on the ATmegas) would take a
; byte from the program: the monitor sends 0 in their places.
;
; The compiler patches the K fields of words 56 and 75 (low byte) and 57
; and 76 (high byte) with the data space's last address, and of words 62
; and 101, 63 and 102 with the EEPROM's last address.

        .include "Layout.inc"

        .equ EERE, 0
        .equ EEWE, 1
        .equ EEMWE, 2
        .equ EERIE, 3
        .equ WDE, 3
        .equ WDTOE, 4
        .equ HANDSHAKE, 4       ; PB4
        .equ MOSI, 5            ; PB5
        .equ MISO, 6            ; PB6
        .equ SCK, 7             ; PB7

        .equ SYNC3, 0x4D        ; the synchronisation word, first byte first
        .equ SYNC2, 0x6F
        .equ SYNC1, 0x6E
        .equ SYNC0, 0x21

; One byte each way, r28 out and in, most significant bit first; r29
; counts the bits. No stack.
        .macro exchange
        ldi r29, 8
1:      sbic PINB, SCK          ; wait for the PC's strobe
        rjmp 1b
        lsl r28
        brcs 2f
        cbi PORTB, MISO
        rjmp 3f
2:      sbi PORTB, MISO
3:      sbic PINB, MOSI
        ori r28, 1
        cbi PORTB, HANDSHAKE    ; our bit stands on MISO
4:      sbis PINB, SCK          ; wait for the strobe's end
        rjmp 4b
        sbi PORTB, HANDSHAKE
        dec r29
        brne 1b
        .endm

        .text
piece:
; ---- halt entry for a program whose interrupts were on
haltInterruptsOn:
        push r27                ; SP + 15
        in r27, SREG
        rjmp withI

; ---- halt entry for a program whose interrupts are off
        at_word 3
halt:
        push r27                ; SP + 15
        in r27, SREG
savedSREG:
        push r27                ; SP + 14
        in r27, WDTCR
        push r27                ; SP + 13
        in r27, SPCR
        push r27                ; SP + 12
        in r27, UCR
        push r27                ; SP + 11
        in r27, DDRB
        push r27                ; SP + 10
        in r27, PORTB
        push r27                ; SP + 9
        in r27, 0x02
        push r27                ; SP + 8
.if FAMILY == 1
        in r27, 0x03
.else
        ldi r27, 0              ; a receive data register on some ATmegas
.endif
        push r27                ; SP + 7
        in r27, EEARL
        push r27                ; SP + 6
        in r27, EEARH
        push r27                ; SP + 5
        in r27, EEDR
        push r27                ; SP + 4
        in r27, EECR
        push r27                ; SP + 3
        push r28                ; SP + 2
        push r29                ; SP + 1

        ; The watchdog off (WDE cleared within four cycles of WDTOE), SPI
        ; off so that MISO is a port pin, the link's pins set up; the other
        ; pins of port B stay as the program has them.
        ldi r27, (1 << WDTOE) | (1 << WDE)
        out WDTCR, r27
        ldi r27, 0
        out WDTCR, r27
        out SPCR, r27
        sbi PORTB, HANDSHAKE    ; idle high before it drives
        sbi DDRB, HANDSHAKE
        sbi DDRB, MISO
        cbi DDRB, MOSI
        cbi DDRB, SCK

        ; The stop report.
        ldi r28, SYNC3
        rcall xbyte
        ldi r28, SYNC2
        rcall xbyte
        ldi r28, SYNC1
        rcall xbyte
        ldi r28, SYNC0
        rcall xbyte
        mov r28, r26
        rcall xbyte             ; the PC's byte (its last stop number) is not used

; ---- the state, to the PC: after the stop report and after every write
        pad_to 54
sendState:
        sbic EECR, EEWE         ; an EEPROM write still running
        rjmp sendState
        at_word 56
        ldi r26, 0              ; the data space's last address
        ldi r27, 0
        clt                     ; the sweep only sends
        rjmp sweep
        pad_to 62
sendEEPROMFrom:
        ldi r26, 0              ; the EEPROM's last address
        ldi r27, 0
sendEEPROM:
        out EEARH, r27
        out EEARL, r26
        sbi EECR, EERE
        in r28, EEDR
        rcall xbyte
        sbiw r26, 1
        brcc sendEEPROM

; ---- commands
command:
        ldi r28, 0
        rcall xbyte
        cpi r28, 0xFF
        brne otherCommand
        at_word 75
        ldi r26, 0              ; the data space's last address
        ldi r27, 0
        set                     ; the sweep stores what the PC sends
        rjmp sweep
        pad_to 101
writeEEPROMFrom:
        ldi r26, 0              ; the EEPROM's last address
        ldi r27, 0
writeEEPROM:
        out EEARH, r27
        out EEARL, r26
        sbi EECR, EERE
        in r30, EEDR
        mov r28, r30
        rcall xbyte
        cp r28, r30
        breq 2f                 ; unchanged: not written
        out EEDR, r28
        sbi EECR, EEMWE
        sbi EECR, EEWE
1:      sbic EECR, EEWE
        rjmp 1b
2:      sbiw r26, 1
        brcc writeEEPROM
        rjmp sendState

otherCommand:
        tst r28
        breq continue
        rjmp command            ; neither 0x00 nor 0xFF: ignored

; ---- continue: the frame back into the chip but r26, r30 and r31, which
; the call piece restores, with interrupts still off; r26 takes the
; program's SREG to the piece, which sets I again after everything else.
continue:
        cbi DDRB, HANDSHAKE     ; released first: restoring port B never pulses it
        pop r29
        pop r28
        pop r27
        andi r27, (1 << EERIE)  ; no strobe of the saved EECR fires
        out EECR, r27
        pop r27
        out EEDR, r27
        pop r27
        out EEARH, r27
        pop r27
        out EEARL, r27
        pop r27                 ; I/O 0x03 and 0x02: never written back
        pop r27
        pop r27
        out PORTB, r27
        pop r27
        out DDRB, r27
        pop r27
        out UCR, r27
        pop r27
        out SPCR, r27
        pop r27
        out WDTCR, r27
        pop r26                 ; the program's SREG
        mov r27, r26
        andi r27, ~(1 << 7) & 0xFF
        out SREG, r27           ; its flags, I still clear
        pop r27
        wdr                     ; the program gets a fresh watchdog period
        ret                     ; to the call piece's end

; ---- the data space from X down to 0, each byte to the PC and, with T
; set, the PC's byte stored in its place (unless kept).
;
; The sweep uses no stack: the PC's bytes may move the stack pointer and
; build the monitor's frame anywhere below the old one, and a call's
; return address would land in what was just written. The stack pointer
; itself changes when its low byte arrives, after every SRAM byte.
;
; Below 0x100 the bytes go in pairs, an even address and the odd one above
; it: the low byte is read first, when the sweep reaches the high one, and
; kept in r30 until its turn. That is the order the 16-bit registers need
; (TCNT1, ICR1, OCR1A and OCR1B, whose high byte reads through the TEMP
; register, and the ADC, whose data registers stay locked from a read of
; ADCL until ADCH is read). Writes go from the top down, the high byte
; first, as those registers need them too.
sweep:
        tst r27
        brne readPlain          ; SRAM above 0xFF
        sbrs r26, 0
        rjmp readLow            ; the low byte of a pair: read with its high byte
        sbiw r26, 1
        ldi r29, 2              ; the low byte, then the high byte
readOne:
        ; The stack pointer reads as the frame's; where a read would take a
        ; byte from a peripheral, 0.
        in r28, SPL
        cpi r26, SPL + 0x20
        breq 1f
        in r28, SPH
        cpi r26, SPH + 0x20
        breq 1f
        ldi r28, 0
        cpi r26, 0x2C           ; UDR
        breq 1f
        cpi r26, 0x2F           ; SPDR
        breq 1f
.if FAMILY == 2
        cpi r26, 0x23           ; a receive data register on some ATmegas
        breq 1f
.endif
        ld r28, X
1:      dec r29
        breq exchangeByte       ; the high byte, X back at its address
        mov r30, r28
        adiw r26, 1
        rjmp readOne
readLow:
        mov r28, r30
        rjmp exchangeByte
readPlain:
        ld r28, X
exchangeByte:
        exchange
        brts 1f
        rjmp nextByte           ; a read: nothing stored
1:      tst r27
        brne storeByte          ; SRAM
        cpi r26, 0x60
        brsh storeByte
        cpi r26, SPH + 0x20
        brne 1f
        mov r31, r28            ; SPH waits for SPL: the stack moves in one step
1:      cpi r26, SPL + 0x20
        brne 2f
        out SPH, r31
        out SPL, r28
2:
        ; The registers and I/O registers below 0x60 not written from the
        ; PC's state (see the head of this file).
        .macro kept_range first, last
        cpi r26, \first
        brlo storeByte
        cpi r26, \last + 1
        brlo nextByte
        .endm
        kept_range 0x1A, 0x1F   ; r26 to r31
        kept_range 0x22, 0x23   ; I/O 0x02, 0x03
        kept_range 0x26, 0x26   ; ADCSR
        kept_range 0x28, 0x28   ; ACSR
        kept_range 0x2A, 0x2F   ; UCR, USR, UDR, SPCR, SPSR, SPDR
        kept_range 0x30, 0x30   ; PIND
        kept_range 0x33, 0x33   ; PINC
        kept_range 0x36, 0x39   ; PINB, DDRB, PORTB, PINA
        kept_range 0x3C, 0x3F   ; EECR, EEDR, EEARL, EEARH
        kept_range 0x41, 0x41   ; WDTCR
        kept_range 0x56, 0x58   ; TWCR, SPMCR, TIFR
        kept_range 0x5A, 0x5A   ; GIFR
        kept_range 0x5D, 0x5F   ; SPL, SPH (taken above), SREG
storeByte:
        st X, r28
nextByte:
        sbiw r26, 1
        brcs 1f
        rjmp sweep
1:      brts 2f
        rjmp sendEEPROMFrom
2:      rjmp writeEEPROMFrom

; ---- one byte each way, r28 out and in (a call; the sweep has its own copy)
xbyte:
        exchange
        ret

; ---- the halt entry for interrupts on: SREG as the program had it
withI:
        ori r27, 1 << 7
        rjmp savedSREG
