// The two per-frame services of the flight that belong to no entity: which ground groups are
// simulated, and the network motion exchange.
#include <cmath>

#include "app/clock.h"
#include "app/mem.h"
#include "flight/flight.h"
#include "flight/gunround.h"
#include "multi/netsync.h"
#include "platform/bytes.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"

namespace {

// Switches ground groups on near a viewpoint, and carries network motion through one frame. Motion
// records are updated and remote rounds flown first; then the queue is drained into the records,
// and a last loop applies what was marked pending. Of several messages for one entity in a frame,
// only the last one read takes effect.
constexpr double kNearDistance = 5000.0;

bool Near(const float position[3], const float eye[3]) {
  double dx = double(position[0]) - eye[0], dy = double(position[1]) - eye[1], dz = double(position[2]) - eye[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz) < kNearDistance;
}

// The entity's motion record, made on first use from the per-mission pool.
DeadReckonState* MotionRecord(Entity* e) {
  // Without a pool, or when the allocation fails, the record stays null and the next call tries
  // again.
  if (!e->motion && PoolSimNoFree) {
    auto* m = static_cast<DeadReckonState*>(PoolAlloc(PoolSimNoFree, sizeof(DeadReckonState), 1));
    if (m) DeadReckonInit(m, e);
    e->motion = m;
  }
  return e->motion;
}

void UpdateMotion(Entity* e) {
  if (DeadReckonState* m = MotionRecord(e)) DeadReckonUpdate(m, e);
}

}  // namespace

void FlightActivateNearGroups() {
  for (Entity* e = EntityFirstGroup(); e; e = EntityNextGroup()) {
    auto* g = static_cast<Aggregate*>(e);
    // Groups of this subtype stay active at any distance.
    if (e->Subtype() == 0x6000) {
      g->active = 1;
      continue;
    }
    g->active = 0;
    if (Near(e->position, ViewMain.eye)) g->active = 1;
    // The popup's eye counts only while its changed flag is set.
    if (ViewPopup.changed && Near(e->position, ViewPopup.eye)) g->active = 1;
  }
}

void FlightSyncNetMotion() {
  float step = SimClock.scaledStep;
  // The top byte of an id names the owning player.
  uint32_t local = EntityIdBase >> 24;
  for (Entity* e = EntityFirstAircraft(); e; e = EntityNextAircraft()) UpdateMotion(e);
  for (Entity* e = EntityFirstVehicle(); e; e = EntityNextVehicle()) UpdateMotion(e);
  for (Entity* e = EntityFirstStore(); e; e = EntityNextStore())
    if (e->Subtype() == 0x5006 && e->Owner() != local) e->Update(step);
  // Stores are updated only if they already have a record; unlike aircraft and vehicles, they are
  // not given one here.
  for (Entity* e = EntityFirstStore(); e; e = EntityNextStore())
    if (e->motion) DeadReckonUpdate(e->motion, e);
  for (Entity* e = EntityFirstRemoteProjectile(); e; e = EntityNextRemoteProjectile()) {
    auto* r = static_cast<GunRound*>(e);
    r->life -= step;
    if (r->life <= 0) {
      EventPostDestroyed(r->id, kEventLocal);
      continue;
    }
    for (int i = 0; i < 3; i++) r->position[i] += step * r->velocity[i];
    // Drag comes before gravity: with a step of 0.1, a speed of 100 drops to 93.
    for (float& v : r->velocity) v -= step * v * 0.7f;
    r->velocity[1] -= step * 9.8f;
  }
  while (const GameEvent* ev = EventNext(EventMotionQueue)) {
    // Held to whole records: a shorter payload would be read past its end.
    if (ev->Type() != kEventMotionState || ev->Size() < kMotionStateSize) continue;
    const unsigned char* p = ev->Payload();
    Entity* e = EntityFindById(LeU32(p));
    // Without a motion record there is nowhere to keep the data, so the message is dropped.
    if (!e || !e->motion) continue;
    // Reads 100 bytes, the entity id included as word 0; kMotionStateSize must not be smaller.
    for (int i = 0; i < 25; i++) e->motion->received[i] = LeU32(p + 4 * i);
    e->motion->pending = 1;
  }
  for (Entity* e = EntityFirstRemote(); e; e = EntityNextRemote()) {
    DeadReckonState* m = e->motion;
    if (!m || !m->pending) continue;
    DeadReckonReceive(m, m->received, e->ClassWord());
    m->pending = 0;
  }
}
