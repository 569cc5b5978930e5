// NOT YET BUILT: stand-in for the key bindings until the controls land.
#include "views/keys.h"

void KeyBindingsLoad() {}
void KeyBindingsSave() {}
