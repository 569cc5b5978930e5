// NOT YET BUILT: stand-in for the configuration file until it lands.
#include "app/config.h"

void ConfigLoad() {}
void ConfigSave() {}
