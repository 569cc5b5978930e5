// The configuration file "kq7.ini".
#pragma once

void ConfigLoad();  // defaults, read, rewrite
void ConfigSave();  // writes "kq7.ini" from the current values
