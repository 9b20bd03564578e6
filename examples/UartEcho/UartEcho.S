; UART echo for the ATmega163: every byte received at 9600 baud
; (4 MHz clock) is sent back.
; avr-gcc -mmcu=atmega163 -nostartfiles -nostdlib UartEcho.S
#define __SFR_OFFSET 0
#include <avr/io.h>

Start:
        ldi     r16, 0x04       ; the stack at the top of the SRAM
        out     SPH, r16
        ldi     r16, 0x5F
        out     SPL, r16
        ldi     r16, 25
        out     UBRR, r16
        ldi     r16, 0b00011000         ; RXEN, TXEN
        out     UCSRB, r16
Receive:
        sbis    UCSRA, RXC
        rjmp    Receive
        in      r17, UDR
Send:
        sbis    UCSRA, UDRE
        rjmp    Send
        out     UDR, r17
        rjmp    Receive
