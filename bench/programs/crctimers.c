/* The CRC rounds of crc.c with the chip's timers and watchdog at work:
   timers 0, 1 and 2 count the undivided clock (no interrupts), the
   watchdog runs with its longest time-out and a WDR in every round keeps
   it from resetting. */
#include <avr/io.h>

#define START() (TCCR0 = 1, TCCR1B = 1, TCCR2 = 1, WDTCR = 0x0F)
#define EACH_ROUND() __asm__ volatile("wdr")
#include "crc.c"
