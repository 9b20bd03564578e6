/* The loop of periphpoll.c with PORTC a port of inputs: every write of it
   switches the pull-ups of pins nothing reads. */
#define PORTC_DIRECTION 0x00
#define PASSES 20
#include "periphpoll.c"
