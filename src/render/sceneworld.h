// The world pass: clouds, sun and moon, the entity pass with shadows, labels, shell cases and
// far tracers, the sorted translucent pass, the close tracers and the sky objects.
#pragma once

class Entity;

void SceneRenderWorld();
void SceneDrawEntities();
// Mode 1 draws the tracers at or beyond `nearDistance`, mode 0 those nearer.
void SceneDrawTracers(int mode, float nearDistance);
void SceneDrawShellCases();
void EntityDrawLabel(Entity* entity);
// 1 when the entity passes the class distance limit from the eye.
int SceneWithinClassRange(Entity* entity, const float eye[3]);
// Forgets the shell-case model and the tracer resources (made again on first use).
void SceneWorldForget();
