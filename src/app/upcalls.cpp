/*
 * Defines the one table through which the foundation calls the game.
 */
#include "app/upcalls.h"

AppUpcalls AppUp;
