// The release sequence: what the game holds, freed in a fixed order by the normal shutdown
// and by the fatal exit.
#pragma once

struct ReleaseStep {
  const char* name;
  void (*run)();
};

constexpr int kReleaseStepCount = 10;
// In order: network, image kit, sound, keyboard, mouse, GUI session, GUI, resource files,
// memory pools, previous mission copy. Tests may replace the steps.
extern ReleaseStep AppReleaseSteps[kReleaseStepCount];

void AppReleaseAll();
