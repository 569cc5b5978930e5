// What the mixer, digital output and service thread take from the library frame and the
// memory service: the polled service mutexes, preference values and memory buffers.
#pragma once

#include <cstdint>

namespace qav {

enum class Mutex { Mem, Do, Mix, Lnk };

// Takes a service mutex by polling (try, sleep 1 ms, try again) and gives it back at the end
// of the scope. The mutexes are recursive.
class Held {
 public:
  explicit Held(Mutex m);
  ~Held();
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  Mutex m_;
};
// Takes a mutex only when it is free now; true when taken (give it back with Release).
bool TryTake(Mutex m);
// Takes a mutex by polling (give it back with Release).
void Take(Mutex m);
void Release(Mutex m);

uint32_t Pref(uint16_t id);

// Unnamed memory buffers, locked for writing while they live: space 2 fixed heap, 3 variable.
uint32_t AllocLockedBuffer(uint16_t space, uint32_t bytes, uint32_t* handle, uint8_t** address);
void FreeLockedBuffer(uint32_t handle);

}  // namespace qav
