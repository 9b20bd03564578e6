/* crcperiph.c with the SPI sending one byte a round, as a program that
   hands the SPI a byte now and then keeps it: every other peripheral as
   there. */
#define SPI_EACH_ROUND 1
#include "crcperiph.c"
