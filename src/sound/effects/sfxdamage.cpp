// The sounds of damage: hits, crashes and explosions of an applied damage event, and the
// radio calls that the player's side hears about them.
#include "ai/controllers.h"
#include "sound/effects/sfxeffects.h"
#include "sound/radio.h"
#include "sound/radiocalls.h"
#include "sound/sfx.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"

namespace {

// Turns one applied damage event into an impact sound, radio calls and an explosion sized by the
// amount. SfxDamageEvents drops a null target or event and hands the rest to Sounds, which first
// switches on the kind and then grades the amount against thresholds. LossReport is reached from
// kind 4 and compares `before` with the target's present state, so the damage must already be
// applied when this code runs.
bool PlayerSide(const Entity* target) { return PlayerAircraft && target->side == PlayerAircraft->side; }

bool IsHuman(const Entity* target) {
  uint32_t sub = target->Subtype();
  return sub == 0x301d || sub == 0x3025 || sub == 0x4014;
}

// The loss report of an aircraft of the first four places of its flight.
// Mended: any side's loss was reported, so an enemy's crash made our flight call "We lost
// number three"; only our side's losses are reported.
void LossReport(Entity* target, float before) {
  // `before` must be under 100 while the target is destroyed now: going from 80 to destroyed
  // passes, but a further crash event on a wreck already at 100 does not repeat the call.
  if (target->ClassWord() != kClassAircraft || !(before < 100.0f) || !target->IsDestroyed()) return;
  if (!PlayerSide(target)) return;
  auto* a = static_cast<Aircraft*>(target);
  AIPilot* pilot = a->ai ? a->ai->AsPilot() : nullptr;
  if (!pilot) return;
  auto* flight = a->parent && a->parent->ClassWord() == kClassAggregate ? static_cast<Aggregate*>(a->parent) : nullptr;
  if (!flight || !flight->members) return;
  int index = -1;
  for (int i = 0; i < 4 && i < flight->capacity; i++)
    if (flight->members[i] == target) index = i;
  if (index < 0) return;
  // The call counts places from 1, so index 2 is spoken as number 3.
  const int args[2] = {index + 1, pilot->status == 2 ? 1 : 2};
  if (RadioIsBomberType(target)) RadioSayArgs(30, 8, 2, args);
  else RadioSayArgs(21, RadioPickFlightMember(target), 2, args);
}

}  // namespace

namespace {

void Sounds(Entity* target, const DamageEvent* d, float before);

}  // namespace

void SfxDamageEvents(Entity* target, const DamageEvent* d, float before) {
  if (!target || !d) return;
  Sounds(target, d, before);
  SoundNoteClosed("SfxDamageEvents %u %g", target->id, double(before));
}

namespace {

void Sounds(Entity* target, const DamageEvent* d, float before) {
  bool aircraft = target->ClassWord() == kClassAircraft;
  int place = RadioFlightPosition(target);
  switch (d->kind) {
    case 0:
    case 1:
      SfxPlayEffect(IsHuman(target) ? kSfxHumanDie : (d->kind == 0 ? kSfxHitGun : kSfxHitCannon), target, 0);
      RadioDamageReport(target, d->attacker, d->location);
      break;
    case 2:
      SfxPlayEffect(kSfxHitFlak, target, 0);
      if (aircraft && PlayerSide(target)) RadioSay(9, place, 0);
      break;
    case 3:
      SfxPlayEffect(kSfxMidairCrash, target, 0);
      if (aircraft && PlayerSide(target)) RadioSay(11, place, 0);
      break;
    case 4:
      // Strict limits, tested from the top: 120 plays the crash, 60 the belly hit, 30 the scrape,
      // and 20 or less nothing.
      if (target->airspeed > 110) SfxPlayEffect(kSfxCrash1, target, 0);
      else if (target->airspeed > 40) SfxPlayEffect(kSfxBellyHit, target, 0);
      else if (target->airspeed > 20) SfxPlayEffect(kSfxBellyScrape, target, 0);
      if (target != PlayerAircraft && target->airspeed > 20 && PlayerSide(target)) RadioSay(1, place, 0);
      LossReport(target, before);
      break;
    case 7:
      if (PlayerSide(target)) RadioSay(10, place, 0);
      break;
    default:
      break;
  }
  // A kind 4 event goes on to the explosion only above 100, so at 105 a belly hit can be joined by
  // an explosion.
  if (d->kind == 5 || (d->kind == 4 && !(target->airspeed > 100))) return;
  float amount = d->amount;
  // Kind 8 has higher limits than the other kinds: an amount of 60 is a small explosion here but a
  // medium one below.
  if (d->kind == 8) {
    if (amount > 90) {
      RadioSay(11, place, 0);
      SfxPlayEffect(kSfxExplosionLg, target, 0);
    } else if (amount > 70) {
      SfxPlayEffect(kSfxExplosionMed, target, 0);
    } else if (amount > 40) {
      SfxPlayEffect(kSfxExplosionSm, target, 0);
    }
    return;
  }
  if (amount > 70) SfxPlayEffect(kSfxExplosionLg, target, 0);
  else if (amount > 50) SfxPlayEffect(kSfxExplosionMed, target, 0);
  else if (amount > 25) SfxPlayEffect(kSfxExplosionSm, target, 0);
}

}  // namespace
