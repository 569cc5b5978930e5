/*
 * Defines the shared start flags and mission request, initially clear.
 */
#include "app/gameflags.h"

uint8_t StartHostFlag = 0;
uint8_t StartMissionFlag = 0;
uint8_t QuitAfterFlight = 0;
uint32_t PendingMissionLoad = 0;
char PendingMissionName[260] = "";
