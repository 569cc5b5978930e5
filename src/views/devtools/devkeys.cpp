// The switch of the developer tools: kq7's "-dev" sets DevToolsEnabled; then the debug keys
// step the pages and switch the in-flight edit mode.
#include "views/devtools/devtools.h"
#include "views/dynedit.h"
#include "views/keys.h"

int DevToolsEnabled = 0;

namespace {
constexpr int kCmdInfoDisplay = 111;         // Debug_InfoDisplay, Ctrl+Tab
constexpr int kCmdDynamicMissionEdit = 113;  // Debug_DynamicMissionEdit, Shift+Ctrl+Y
}  // namespace

void DevToolsKey(int scan, int shift, int ctrl, int alt) {
  if (!DevToolsEnabled) return;
  if (KeyCommandPressed(kCmdInfoDisplay, scan, shift, ctrl, alt))
    DevDisplayMode = DevDisplayMode >= 0 && DevDisplayMode < 3 ? DevDisplayMode + 1 : 0;
  if (KeyCommandPressed(kCmdDynamicMissionEdit, scan, shift, ctrl, alt)) DynEditActive = DynEditActive ? 0 : 1;
}
