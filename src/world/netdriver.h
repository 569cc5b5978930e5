// The network driver: the table of the operations through which the game talks to the other
// players. Every slot is empty while no session runs; callers test a slot before calling it.
// The table lives in the world's core, which sends and receives its event records through it;
// the network session (src/multi) fills its slots when a session starts.
#pragma once

#include <cstdint>

// What NetListPlayers fills (252 bytes): the call signs by player index (empty for a free
// index), the mask of the joined players other than the own one, the own index and the count.
struct NetPlayerList {
  char callSigns[8][30];
  uint32_t remoteMask;
  uint32_t ownIndex;
  uint32_t count;
};

struct NetDriverTable {
  void (*Hook)();                                                      // 0: every main-loop turn
  void (*ListPlayers)(NetPlayerList* out);                             // 1
  void (*GetMasks)(uint32_t* connected, uint32_t* dataWaiting);        // 2: either may be null
  int (*Send)(int player, const void* data, int length, int flags);    // 3: bytes taken or -1
  int (*Broadcast)(const void* data, int length, int flags);           // 4
  int (*Flush)(int player);                                            // 5
  void (*FlushAll)();                                                  // 6
  int (*Receive)(int player, void* buffer, int size, int waitForAll);  // 7: bytes, 0 or -1
  int (*PeekSize)(int player);                                         // 8: next record's size or -1
  void (*DropPlayer)(int player);                                      // 9
  void (*SettingsGet)(uint32_t* out);                                  // 10
  void (*SettingsSet)(const uint32_t* settings);                       // 11
  void (*DriverShutdown)();                                            // 12
  void (*Shutdown)();                                                  // 13
  int (*SetTimerPeriod)(const void* oldSettings, const void* newSettings);  // 14
};

extern NetDriverTable NetDriver;
