// Fuzz target: the single-player and multiplayer mission readers over arbitrary files, in a
// session on the sample world, and then the triggers the file gave at work. The first byte
// chooses the reader (modes 0, 1, 2 of the single-player reader, or the multiplayer reader
// for the player in the second byte).
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/clock.h"
#include "app/gameflags.h"
#include "app/res.h"
#include "flight/pilot.h"
#include "datakit/lib/terrain_scene.h"
#include "fuzz_world.h"
#include "missions/missionfile.h"
#include "missions/mission.h"
#include "missions/triggers.h"
#include "views/viewstate.h"
#include "game/session.h"

namespace {

datakit::SampleWorldSession* World = nullptr;
std::string FilePath;
const char* const kName = "fuzzmission.mis";

void Open() {
  World = FuzzWorldOpen("fuzz-mission");
  FilePath = (datakit::fs::current_path() / kName).string();
  std::FILE* f = std::fopen(FilePath.c_str(), "wb");
  if (f) std::fclose(f);
  ResMountPattern(FilePath.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Open();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::FILE* f = std::fopen(FilePath.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 2, 1, size - 2, f);
  std::fclose(f);
  SessionReset();
  int choice = data[0] % 4;
  if (choice < 3) {
    MissionRead(FilePath.c_str(), choice);
  } else {
    TriggerListFree(MissionTriggers);
    MissionReadMulti(kName, static_cast<int>(data[1] % 10));  // 9 is refused
  }
  // What was read is written back: the writers walk every record the reader made.
  std::string out = FilePath + ".out";
  MissionSave(out.c_str());
  std::remove((out + ".mis").c_str());
  // Then the triggers run as a flight runs them: bound, and updated at a few times, so that
  // every check and action meets what the file gave it.
  TriggerBindAll(MissionTriggers);
  for (float t : {0.0f, 0.5f, 2.0f, 30.0f, 1000.0f}) {
    SimClock.simTime = t;
    TriggerUpdate(MissionTriggers);
  }
  for (float v : {CameraYaw, CameraPitch, CameraDistance})
    if (!std::isfinite(v)) std::abort();  // the file's numbers reached the camera unchecked
  TriggerCinemaFlag = 0;
  AutopilotFlag = 0;
  PendingMissionLoad = 0;
  SimClock.simTime = 0;
  return 0;
}
