// Key bindings and the key file "kq7keys.txt".
#pragma once

void KeyBindingsLoad();  // reads the key file from the program folder (defaults when absent)
void KeyBindingsSave();  // writes the key file
