// The MEM service's directory, heaps and hooks, and the name rules that the library files
// share. Private to the library; every function here runs with the MEM mutex held.
#pragma once

#include <cstdint>
#include <vector>

#include "qavlen/qavlen.h"

namespace qavlen {

constexpr uint16_t kSlotFree = 0, kSlotInUse = 1, kSlotToFree = 2;
constexpr uint32_t kNeverPurged = 0xFFFFFFFFu;

struct MemEntry {
  uint8_t* storage = nullptr;  // held to a real address: buffers live anywhere in the process
  uint32_t size = 0;
  uint32_t handle = 0;
  uint16_t space = 0;
  uint16_t state = kSlotFree;
  PurgeSpec spec{};
  uint32_t lastUseTick = 0;
  uint32_t readers = 0;
  uint32_t writer = 0;
  char file[32] = {};
  char record[32] = {};

  bool Locked() const { return readers != 0 || writer != 0; }
};

struct MemState {
  uint8_t* fixedBase = nullptr;
  uint32_t fixedSize = 0;
  uint8_t* variableBase = nullptr;
  uint32_t variableSize = 0;
  std::vector<MemEntry> directory;
  uint32_t nextHandle = 1;
  QAVLEN_UserAlloc userAlloc = nullptr;
  QAVLEN_UserFree userFree = nullptr;
};

MemState& Mem();

// The stored form of a name part: what follows the last backslash, slash or colon, at most 31
// characters, a-z upper-cased.
void MemNormaliseName(const char* part, char out[32]);
// Eight capital letters from the library's runtime random numbers.
void MemFreshName(char out[9]);

// Storage of `size` bytes in heap space 2 or 3 (gap choice, compaction, then purge); null when
// none can be had. Buffers the purge frees leave the directory.
uint8_t* MemHeapAllocate(uint16_t space, uint32_t size, const PurgeSpec* spec);
// Purge value of a buffer at the current ticker.
uint32_t MemPurgeValue(const MemEntry& e, uint32_t ticker);
// Returns a buffer's storage to its space and empties its slot.
void MemReleaseEntry(MemEntry& e);

}  // namespace qavlen
