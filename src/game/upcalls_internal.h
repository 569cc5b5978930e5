// The game's installers of the lower layers' upward calls, one per table part, each run once
// as the program starts.
#pragma once

void InstallAppUpcalls();
void InstallWorldBehaviourUpcalls();
void InstallWorldServiceUpcalls();
