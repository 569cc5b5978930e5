// The release sequence: what the game holds, freed in a fixed order by the normal shutdown and
// by the fatal exit.
#include "game/release.h"

#include "app/mem.h"
#include "app/path.h"
#include "app/res.h"
#include "flight/flight.h"
#include "gui/gui.h"
#include "platform/image.h"
#include "sound/sound.h"
#include "views/input.h"
#include "world/netdriver.h"

namespace {

void ReleaseNetwork() {
  if (NetDriver.DriverShutdown) NetDriver.DriverShutdown();
}
void ReleaseGuiSession() {
  if (GuiSessionOpen) GuiCloseSession();
}
void ReleasePreviousMission() { PathDeleteFile(PreviousMissionPath); }

}  // namespace

ReleaseStep AppReleaseSteps[kReleaseStepCount] = {
    {"network", ReleaseNetwork},         {"image kit", ImageKitShutdown},
    {"sound", SoundShutdown},            {"keyboard", KeyboardShutdown},
    {"mouse", MouseShutdown},            {"gui session", ReleaseGuiSession},
    {"gui", GuiShutdown},                {"resources", [] { ResShutdown(); }},
    {"memory", [] { MemShutdown(); }},   {"previous mission", ReleasePreviousMission},
};

void AppReleaseAll() {
  for (const ReleaseStep& step : AppReleaseSteps)
    if (step.run) step.run();
}
