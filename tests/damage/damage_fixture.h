// A world session for the damage, weapon and gun-round tests: the entity data, scripted random
// draws, a clock of our own, and weapon blocks built by hand from the gun mount table.
#pragma once

#include <deque>
#include <initializer_list>

#include "app/clock.h"
#include "app/config.h"
#include "app/random.h"
#include "flight/collide.h"
#include "flight/damage.h"
#include "flight/gunround.h"
#include "flight/weapons.h"
#include "support/hud_overlay.h"
#include "world/fixture.h"

namespace damagetest {

// The draws a test scripts; when they run out, every draw is `fallback`.
struct Draws {
  static std::deque<int>& Queue() {
    static std::deque<int> q;
    return q;
  }
  static int& Fallback() {
    static int f = 16384;
    return f;
  }
  static int& Count() {
    static int n = 0;
    return n;
  }
  static int Next() {
    Count()++;
    if (Queue().empty()) return Fallback();
    int r = Queue().front();
    Queue().pop_front();
    return r;
  }
};

struct Station {
  int station, node, type;
};

class DamageTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    hudtest::Open();
    Draws::Queue().clear();
    Draws::Fallback() = 16384;
    Draws::Count() = 0;
    RandomSetSource(Draws::Next);
    SimClock = SimClockRecord{};
    SimClock.timeScale = 1;
    SimClock.step = 0.05f;
    SimClock.scaledStep = 0.05f;
    WorldScale = 1.65f;
    CollisionRestoreTables();
    CollisionInitTables();
    ConfigValues.unlimitedGuns = ConfigValues.unlimitedWeapons = 0;
    DmgResetMessageTime();
  }
  void TearDown() override {
    RandomSetSource(nullptr);
    PlayerAircraft = nullptr;
    SimClock = SimClockRecord{};
    ConfigValues.unlimitedGuns = ConfigValues.unlimitedWeapons = 0;
    hudtest::Close();
    WorldTest::TearDown();
  }

  // A line of the text overlay's log ("AARRGGBB text") that starts so, and a queued text
  // ("text|x y aarrggbb") that starts so.
  static bool Logged(const std::string& prefix) {
    for (const std::string& line : hudtest::LogLines())
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }
  static bool Shown(const std::string& prefix) {
    for (const std::string& text : hudtest::Printed())
      if (text.rfind(prefix, 0) == 0) return true;
    return false;
  }

  void Script(std::initializer_list<int> draws) { Draws::Queue().assign(draws.begin(), draws.end()); }

  // An armed entity of the type with the guns of its kind and the stations given (pushed in
  // order, so the list holds them newest first).
  WeaponBlock* Arm(Entity* owner, int loadout, std::initializer_list<Station> stations = {}) {
    auto* b = static_cast<WeaponBlock*>(PoolAlloc(PoolSimNoFree, sizeof(WeaponBlock), 1));
    *b = WeaponBlock{};
    WeaponBlockInit(b);
    b->loadout = loadout;
    int count;
    const GunMountRow* rows = GunMountTable(&count);
    for (int i = count - 1; i >= 0; i--)
      if (rows[i].ownerKind == owner->Subtype()) WeaponPushGun(b, WeaponMakeGun(&rows[i]));
    for (const Station& s : stations) {
      auto* r = static_cast<StoreRecord*>(PoolAlloc(PoolSimNoFree, sizeof(StoreRecord), 1));
      *r = StoreRecord{};
      r->station = s.station, r->node = s.node, r->storeType = s.type, r->stock = 1;
      WeaponPushStore(b, r);
    }
    if (b->stores) b->stores->rocketCursor = b->stores->bombCursor = b->stores;
    WeaponLoadoutText(b);
    b->gunSelection = 3;
    b->owner = owner;
    owner->AttachWeapons(b);
    return b;
  }

  Aircraft* Plane(const char* type = "P51", float x = 0, float z = 0) {
    auto* a = static_cast<Aircraft*>(Make(type, 1, x, z));
    a->damageRoutine = DmgModelForKind(a->Subtype());
    a->engineCount = static_cast<uint8_t>(a->type->valueD);
    for (int i = 0; i < 4; i++) a->engines[i].running = 1;
    return a;
  }

  // Dispatches the frame's game events (damage reaches the damage routines).
  void Dispatch() { EventHandleAll(); }

  int Fragments(int piece) {
    int n = 0;
    for (Entity* e = EntityFirst(); e; e = EntityNext())
      if (e->ClassWord() == kClassScenery && e->type && std::string(e->type->name).find("FRAG") != std::string::npos &&
          static_cast<BehaviourObject*>(e)->partIndex == piece)
        n++;
    return n;
  }
};

}  // namespace damagetest

namespace damagetest {

// The damage events in the game queue, taken off it (other events are dropped).
inline std::vector<DamageEvent> TakeDamage() {
  std::vector<DamageEvent> out;
  while (const GameEvent* e = EventNext(EventGameQueue))
    if (e->Type() == kEventDamage) {
      DamageEvent d;
      if (DecodeDamage(e->Payload(), e->Size(), &d)) out.push_back(d);
    }
  return out;
}

}  // namespace damagetest
