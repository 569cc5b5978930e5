// NOT YET BUILT: the edit marker's routine arrives with the behaviour-object routines; until
// then the marker falls for its life, then releases the marked entity and goes.
#include "world/ambient.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"

void EditorMarkerRoutine(BehaviourObject* m, float dt) {
  m->life -= dt;
  for (int i = 0; i < 3; i++) m->position[i] += m->velocity[i] * dt, m->attitude[i] += m->rates[i] * dt;
  if (m->life > 0) return;
  if (EditorMarkedEntity) EntityRelease(EditorMarkedEntity);
  EditorMarkedEntity = nullptr;
  uint32_t id = m->id;
  EventPost(4, kEventEntityDestroyed, &id, 256);
}
