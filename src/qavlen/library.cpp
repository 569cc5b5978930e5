// The library's exports are added service by service.
#include "qavlen/qavlen.h"
