#include "game/upcalls_internal.h"

void InstallWorldServiceUpcalls() {}
