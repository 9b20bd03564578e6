; ADC reading for the ATmega163: converts ADC0 against AVCC again and
; again and shows the upper eight bits on port B.
; avr-gcc -mmcu=atmega163 -nostartfiles -nostdlib AdcReading.S
#define __SFR_OFFSET 0
#include <avr/io.h>

Start:
        ldi     r16, 0x04       ; the stack at the top of the SRAM
        out     SPH, r16
        ldi     r16, 0x5F
        out     SPL, r16
        ldi     r16, 0xFF
        out     DDRB, r16
        ldi     r16, 0b01100000         ; REFS0 (AVCC), ADLAR, channel 0
        out     ADMUX, r16
        ldi     r16, 0b10000101         ; ADEN, clock divided by 32
        out     ADCSR, r16
Measure:
        sbi     ADCSR, ADSC
Busy:
        sbic    ADCSR, ADSC
        rjmp    Busy
        in      r16, ADCH
        out     PORTB, r16
        rjmp    Measure
