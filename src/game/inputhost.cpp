// kq7's host of the input script.
#include "game/inputhost.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/statestack.h"
#include "frontend/display.h"
#include "frontend/shell.h"
#include "gui/gui.h"
#include "gx/gx.h"
#include "gx/gxtex.h"
#include "platform/input.h"
#include "views/input.h"
#include "views/inputscript.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"

namespace {

namespace fs = std::filesystem;

class GameHost : public InputScriptHost {
 public:
  InputScriptHostKind Kind() const override { return kInputHostGame; }
  bool RunWord(const InputScriptLine& line, const InputScriptStep& step) override;
  // The script's keys and clicks reach the game through the window thread's pump.
  bool InputOnItsWay() const override { return InputInjectedPending(); }

  fs::path folder;          // where kq7 was started: relative shot names go there
  std::string shot;         // the picture the next presented frame goes to ("" none)
  int shotLine = 0;
  bool shotWritten = false;
};

struct Session {
  std::unique_ptr<InputScriptPlayer> player;
  GameHost host;
  std::chrono::steady_clock::time_point start;
  int64_t polls = 0;
  int exitCode = 0;
  bool stopped = false;
};
Session* Current = nullptr;  // made by the load on the main thread, then the game thread's alone

void Dump(InputScriptHost* host, int number) {
  uint32_t state = StateStackTop(&GameStates);
  char text[160];
  std::snprintf(text, sizeof text, "input line %d: dump %s", number, ShellDumpLine().c_str());
  host->Say(text);
  if (state == kStateFlight && PlayerAircraft) {
    const Aircraft* a = PlayerAircraft;
    std::snprintf(text, sizeof text, "input line %d: dump player at %.1f %.1f %.1f m speed %.1f m/s", number,
                  double(a->position[0]), double(a->position[1]), double(a->position[2]), double(a->airspeed));
    host->Say(text);
  }
  // In a flight, every aircraft with the player whose machine simulates it (the id's top byte),
  // so that a networked run shows the other players' aircraft.
  if (state == kStateFlight)
    for (Entity* e = EntityFirstAircraft(); e; e = EntityNextAircraft()) {
      std::snprintf(text, sizeof text, "input line %d: dump aircraft %u %s player %u", number, e->id,
                    e->type ? e->type->name : "?", e->Owner());
      host->Say(text);
    }
}

bool GameHost::RunWord(const InputScriptLine& line, const InputScriptStep& step) {
  std::string_view word = line.word->name;
  if (word == "wait state") return StateStackTop(&GameStates) == static_cast<uint32_t>(line.values[0]);
  if (word == "shot") {
    // The line finishes once the picture is written, so that what follows (an end) cannot
    // come before it.
    if (step.stepInLine == 0) {
      // A GUI screen shows a new frame only when something on it changed: it is made to
      // repaint, so that a still screen is taken too.
      if (GuiSessionOpen && GuiGetRootWindow()) GuiInvalidateScreenRect(GuiGetRootWindow(), nullptr);
      DisplayPresentWanted = true;
      fs::path name = line.text2;
      shot = (name.is_absolute() ? name : folder / name).string();
      shotLine = line.number;
      shotWritten = false;
    }
    if (!shotWritten) return false;
    shotWritten = false;
    return true;
  }
  if (word == "dump") {
    Dump(this, line.number);
  } else if (word == "end") {
    WindowPostMessage(MainWindow, kMsgClose, 0, 0);
  }
  return true;
}

// The next presented frame: the flight's (through the graphics layer) or the front end's (the
// shell's, a splash screen's or a GUI screen's back buffer).
void TakeShot(bool frontEnd) {
  if (!Current || Current->host.shot.empty()) return;
  if (!frontEnd && !GXCurrentContext) return;
  GameHost& h = Current->host;
  std::string base = h.shot.substr(0, h.shot.size() - 4);  // the writer adds ".bmp"
  bool written = false;
  if (frontEnd) {
    written = DisplaySaveBackBufferBmp(h.shot.c_str());
  } else {
    GXC& c = *GXCurrentContext;
    written = GXSaveScreenBMP(base.c_str(), 0, 0, c.displayWidth, c.displayHeight, 0);
  }
  if (written) {
    h.Say("input line " + std::to_string(h.shotLine) + ": shot " + h.shot);
  } else {
    std::fprintf(stderr, "input line %d: the picture could not be written to %s\n", h.shotLine, h.shot.c_str());
    std::fflush(stderr);
  }
  h.shot.clear();
  h.shotWritten = true;
  DisplayPresentWanted = false;
}

void StepOnPoll() {
  Session* s = Current;
  if (!s || s->stopped || !s->player) return;
  double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - s->start).count();
  if (s->player->Step(now, s->polls++) == InputScriptPlayer::kExitWaitUnmet) {
    s->exitCode = InputScriptPlayer::kExitWaitUnmet;
    s->stopped = true;
    WindowPostMessage(MainWindow, kMsgClose, 0, 0);
  }
}

}  // namespace

int GameInputScriptLoad() {
  const char* path = std::getenv("KQ7_INPUT");
  if (!path || !*path) return 0;
  ShellRegisterScriptWords();
  InputScript script;
  std::string error;
  if (!InputScriptRead(path, &script, &error) || !InputScriptCheckHost(script, kInputHostGame, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return InputScriptPlayer::kExitBadScript;
  }
  static Session session;
  session.player = std::make_unique<InputScriptPlayer>(std::move(script));
  std::error_code ec;
  session.host.folder = fs::current_path(ec);
  Current = &session;
  return 0;
}

bool GameInputScriptStart() {
  if (!Current) return true;
  std::string error;
  if (!Current->player->Start(&Current->host, &error)) {
    std::fprintf(stderr, "kq7: the input script cannot start: %s\n", error.c_str());
    return false;
  }
  Current->start = std::chrono::steady_clock::now();
  KeyboardPollHook = StepOnPoll;
  GXPresentHook = [] { TakeShot(false); };
  DisplayPresentHook = [] { TakeShot(true); };
  return true;
}

void GameInputScriptStop() {
  if (!Current) return;
  KeyboardPollHook = nullptr;
  GXPresentHook = nullptr;
  DisplayPresentHook = nullptr;
  Current->stopped = true;
  Current->player->Stop();
}

int GameInputScriptExitCode() { return Current ? Current->exitCode : 0; }
