// NOT YET BUILT: stand-ins for the shell's header, footer, mission start, movies and
// debriefing flag until the front end's shell lands. The header and footer are plain bars of
// the right size; the mission start and the movie only note the name they were given.
#include <cstdio>

#include "frontend/shellcalls.h"

int32_t DebriefPending = 0;
char ShellStandinStartedMission[260] = "";
char ShellStandinPlayedMovie[260] = "";

namespace {

GuiWindow* Bar(GuiWindow* parent, GuiRect r) {
  if (!parent) return nullptr;
  GuiWindow* bar = GuiCreateWindow(parent, &r, nullptr, -1, 0, nullptr, 1);
  if (!bar) return nullptr;
  const uint32_t colours[5] = {0xE0E0D0, 0xFFFFFF, 0x808080, 0x20282C, 0x20282C};
  GuiSetColors(bar, colours);
  return bar;
}

}  // namespace

GuiWindow* ShellCreateHeader(GuiWindow* parent) { return Bar(parent, {0, 0, 800, 40}); }
GuiWindow* ShellCreateFooter(GuiWindow* parent) { return Bar(parent, {0, 460, 800, 600}); }

void ShellStartMission(const char* missionFile) {
  std::snprintf(ShellStandinStartedMission, sizeof ShellStandinStartedMission, "%s", missionFile ? missionFile : "");
}

void ShellPlayMovie(const char* name) {
  std::snprintf(ShellStandinPlayedMovie, sizeof ShellStandinPlayedMovie, "%s", name ? name : "");
}
