/*
 * Gives the application layer's table of upward calls the game's release sequence.
 */
#include "game/upcalls_internal.h"

#include "app/upcalls.h"
#include "game/release.h"

void InstallAppUpcalls() { AppUp.AppReleaseAll = AppReleaseAll; }
