/*
 * Defines the one shared call table, all null until filled.
 */
#include "world/upcalls.h"

WorldUpcalls WorldUp;
