#include "app/app.h"

// Placeholder until the start-up lands.
int WinMain(void*, void*, const char*, int) { return 0; }
