// NOT YET BUILT: dead reckoning and hit tracking only fill the record and note the call.
#include <cstring>

#include "multi/netdriver.h"
#include "multi/netsync.h"
#include "world/entity.h"
#include "world/registry.h"
#include "world/standin_calls.h"

void DeadReckonInit(DeadReckonState* s, Entity* e) {
  std::memset(s, 0, sizeof *s);
  std::memcpy(s->position, e->position, sizeof s->position);
  std::memcpy(s->attitude, e->attitude, sizeof s->attitude);
  std::memcpy(s->velocity, e->velocity, sizeof s->velocity);
  s->remote = e->Owner() != (EntityIdBase >> 24);
  s->entity = e;
}

void NetSyncAdd(uint32_t id) { StandinCall("NetSyncAdd %08x", id); }
void DeadReckonUpdate(DeadReckonState*, Entity*) {}
void DeadReckonReceive(DeadReckonState*, const uint32_t* block, uint32_t classWord) {
  StandinCall("DeadReckonReceive %08x %x", block[0], classWord);
}
