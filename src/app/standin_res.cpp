// NOT YET BUILT: stand-in for the resource file system until it lands.
#include "app/res.h"

int ResMount(const char* pattern) { return ResMountPattern(pattern), 1; }
int ResMountPattern(const char*) { return 0; }
int ResShutdown() { return 1; }
