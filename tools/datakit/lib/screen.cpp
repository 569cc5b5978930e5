// Data kit: the headless driver of the front end's GUI screens (`datakit screen`).
#include "datakit/lib/screen.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <SDL.h>

#include "app/config.h"
#include "app/statestack.h"
#include "datakit/lib/guidata.h"
#include "datakit/lib/reference.h"
#include "datakit/lib/screen_frontend.h"
#include "datakit/lib/terrain_scene.h"
#include "app/res.h"
#include "frontend/options/options.h"
#include "frontend/shell.h"
#include "gui/gui.h"
#include "gui/guicontrols.h"
#include "platform/files.h"
#include "views/input.h"
#include "views/inputscript.h"

namespace datakit {

namespace {

// ---- The screens ----------------------------------------------------------------------------

bool OpenOptions(GuiWindow* root, std::string* error) {
  root->user[1] = 0;  // as the hub: BACK ends the session
  if (OptionsOpen(root)) return true;
  if (error) *error = "the options frame could not be made";
  return false;
}

// The open page's controls: a switch's position, the slider's value, a list's selection.
void DumpControls(GuiWindow* w, std::vector<std::string>* lines) {
  for (uint32_t i = 0; i < w->childCount; ++i) {
    GuiWindow* c = w->children[i];
    int32_t value = 0;
    bool shown = true;
    if (c->ops == &GuiSwitchOps || c->ops == &GuiSliderOps) value = static_cast<GuiBitmapControl*>(c)->checked;
    else if (c->handler == GuiListBoxProc) value = GuiSendMessage(c, kGuiListGetSelection, 0, 0);
    else shown = false;
    if (shown) lines->push_back("control " + std::to_string(c->id) + " " + std::to_string(value));
    DumpControls(c, lines);
  }
}

void DumpOptions(std::vector<std::string>* lines) {
  GuiWindow* parent = Options.parent;
  if (!GuiSessionOpen || !parent || !GuiIsWindowAlive(parent)) return;
  GuiWindow* page = nullptr;
  for (uint32_t i = 0; i < parent->childCount; ++i)
    if (parent->children[i]->id >= kOptionsPage3DSetup && parent->children[i]->id <= kOptionsPageControllers)
      page = parent->children[i];
  lines->push_back("options page " + std::to_string(page ? page->id : kOptionsFramePanel));
  if (page) DumpControls(page, lines);
}

}  // namespace

const std::vector<ScreenRow>& ScreenTable() {
  static const std::vector<ScreenRow> table = {
      {"options", "the game options: the frame and its five pages (BACK ends the session)", nullptr, OpenOptions,
       DumpOptions, nullptr, nullptr},
      {"campaign", "the campaign selection screen (dump: rows N selected I ok E)", nullptr, CampaignScreenOpen,
       CampaignScreenDump, nullptr, nullptr},
      {"weather", "the mission time dialog [--time HH:MM] [--form weather]; prints its answer when it closes",
       WeatherScreenOption, WeatherScreenOpen, WeatherScreenDump, nullptr, nullptr},
      {"ref", "the reference viewer on TOPIC (0..11) (dump: ref topic T entries N entry E page P of C; "
              "the closing line adds kind K)",
       nullptr, RefScreenOpen, RefScreenDump, RefScreenArgument, RefScreenClosing},
      {"planner", "the mission planner [--mission NAME] (dump: its icon counts and one line per icon)",
       PlannerScreenOption, PlannerScreenOpen, PlannerScreenDump, nullptr, nullptr},
  };
  return table;
}

namespace {

// ---- The driver -----------------------------------------------------------------------------

constexpr int64_t kFramesAfterScript = 600;

int32_t RootProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) { return GuiWindowProc(w, message, a, b); }

class ScreenHost : public InputScriptHost {
 public:
  InputScriptHostKind Kind() const override { return kInputHostScreen; }
  bool RunWord(const InputScriptLine& line, const InputScriptStep& step) override {
    std::string_view word = line.word->name;
    if (word == "wait state") return StateStackTop(&GameStates) == uint32_t(line.values[0]);
    if (word == "shot") {
      if (step.stepInLine == 0) {
        fs::path name = line.text2;
        shot = name.is_absolute() ? name : out / name;
        shotLine = line.number;
        if (GuiSessionOpen) GuiInvalidateRect(GuiGetRootWindow(), nullptr);
        return false;
      }
      return shot.empty();  // written after the frame that presented it
    }
    if (word == "dump") {
      std::vector<std::string> lines;
      row->dump(&lines);
      for (const std::string& l : lines) Say("input line " + std::to_string(line.number) + ": " + l);
    } else if (word == "end") {
      endAsked = true;  // the session closes after this step, outside any frame
    }
    return true;
  }
  // After a presented frame: the picture a `shot` asked for.
  void AfterFrame() {
    if (shot.empty()) return;
    if (SavePrimaryBmp(shot)) {
      Say("input line " + std::to_string(shotLine) + ": shot " + shot.string());
    } else {
      std::fprintf(stderr, "input line %d: the picture could not be written to %s\n", shotLine, shot.string().c_str());
      std::fflush(stderr);
    }
    shot.clear();
  }

  const ScreenRow* row = nullptr;
  bool endAsked = false;
  fs::path out, shot;
  int shotLine = 0;
};

struct Run {
  ScreenHost host;
  InputScriptPlayer* player = nullptr;
  std::chrono::steady_clock::time_point start;
  int64_t frames = 0, finishedAt = -1;
  int exitCode = 0;
};
Run* Current = nullptr;

// One host step: the script's due lines, then the frame (the modal loops run their own).
void StepScript() {
  Run& r = *Current;
  if (!r.player || r.exitCode) return;
  double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - r.start).count();
  if (r.player->Step(now, r.frames) == InputScriptPlayer::kExitWaitUnmet) r.exitCode = InputScriptPlayer::kExitWaitUnmet;
  if (r.player->Finished() && r.finishedAt < 0) r.finishedAt = r.frames;
  // Mended: the check lived in the driver's own loop alone, so a screen that a modal box held
  // open (whose loop runs the frames) never ended.
  if (r.finishedAt >= 0 && r.frames - r.finishedAt >= kFramesAfterScript && !r.exitCode) {
    std::fprintf(stderr, "datakit: screen: %s still open %lld frames after the script's last line\n", r.host.row->name,
                 static_cast<long long>(kFramesAfterScript));
    r.exitCode = InputScriptPlayer::kExitWaitUnmet;
  }
  // An `end`, an unmet wait or a screen left open closes the session here (a modal loop then
  // ends with it).
  if ((r.exitCode || r.host.endAsked) && GuiSessionOpen) GuiCloseSession();
}

void ModalPass(GuiWindow*) {
  // A modal loop ran one frame (its own polls included): the script moves with it.
  ++Current->frames;
  Current->host.AfterFrame();
  StepScript();
}

int Fail(const std::string& why, int code = 1) {
  std::fprintf(stderr, "datakit: screen: %s\n", why.c_str());
  return code;
}

int Usage() {
  std::string names;
  for (const ScreenRow& r : ScreenTable()) names += std::string("  ") + r.name + ": " + r.summary + "\n";
  std::fprintf(stderr, "usage: datakit screen NAME [ARG] [--world W] [--script FILE] OUT_DIR\nscreens:\n%s", names.c_str());
  return 1;
}

}  // namespace

int ScreenMain(int argc, char** argv) {
  if (argc < 3) return Usage();
  const ScreenRow* row = nullptr;
  for (const ScreenRow& r : ScreenTable())
    if (argv[2] == std::string(r.name)) row = &r;
  if (!row) return Usage();
  fs::path world, scriptPath, outDir;
  int first = 3;
  if (row->argument) {
    std::string why;
    if (argc < 4 || std::string(argv[3]).starts_with("--")) return Usage();
    if (!row->argument(argv[3], &why)) return Fail(why);
    first = 4;
  }
  for (int i = first; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--world" && i + 1 < argc) {
      world = fs::absolute(argv[++i]);
    } else if (a == "--script" && i + 1 < argc) {
      scriptPath = argv[++i];
    } else if (a.starts_with("--") && i + 1 < argc && row->option) {
      std::string why;
      if (!row->option(a.substr(2), argv[++i], &why)) return Fail(why);
    } else if (outDir.empty() && !a.empty() && a[0] != '-') {
      outDir = fs::absolute(a);
    } else {
      return Usage();
    }
  }
  if (outDir.empty()) return Usage();
  if (!world.empty() && !fs::is_directory(world / "DATA")) return Fail(world.string() + " is not a world 'datakit write' made");

  InputScript script;
  std::string error;
  // The shell's words, as kq7 has them: `wait screen` waits on a shell, which no screen here runs.
  ShellRegisterScriptWords();
  if (!scriptPath.empty() && (!InputScriptRead(scriptPath, &script, &error) ||
                              !InputScriptCheckHost(script, kInputHostScreen, &error))) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return InputScriptPlayer::kExitBadScript;
  }
  std::error_code ec;
  fs::create_directories(outDir, ec);

  // Mended: SDL made SIGINT and SIGTERM a quit event that nothing here reads, so the command
  // could only be killed; they now end it as they end any other command.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SampleWorldSession session;
  session.Open("screen", -1, world);
  ResMount("UI\\*.*");
  // The world's program folder holds kq7.ini; CD drive 2 is the world unless KQ7_CD2 names one.
  FilesSetExeFolder((FilesWindowsPath((session.dir / "BIN").string()) + "\\").c_str());
  fs::create_directories(session.dir / "BIN", ec);
  if (!std::getenv("KQ7_CD2")) FilesSetCdFolder(2, session.dir.string().c_str());
  ConfigLoad();

  Run run;
  run.host.row = row;
  run.host.out = outDir;
  Current = &run;
  InputScriptPlayer player(std::move(script));
  run.player = &player;
  int code = 0;
  if (!GuiDisplayOpen(&error) || !GuiInit()) {
    code = Fail(error.empty() ? "the GUI could not start" : error);
  } else if (!player.Start(&run.host, &error)) {
    code = Fail(error);
  } else if (!KeyboardInit(nullptr, nullptr) || !MouseInit(nullptr)) {
    code = Fail("the keyboard or the mouse could not be set up");
  }
  if (!code) {
    StateStackInit(&GameStates);
    StateStackPush(&GameStates, kStateGuiScreen, StateRunGuiScreen, 0);
    GuiOpenSession(RootProc, 0);
    if (!row->open(GuiGetRootWindow(), &error)) {
      GuiCloseSession();
      code = Fail(error);
    }
  }
  if (!code) {
    GuiModalPassHook = ModalPass;
    run.start = std::chrono::steady_clock::now();
    StepScript();
    while (GuiSessionOpen && !run.exitCode) {
      MousePoll();
      KeyboardPoll();
      GuiRunFrame();  // the state's own frame (a pushed state is not run by this driver)
      ++run.frames;
      run.host.AfterFrame();
      if (!GuiSessionOpen) break;
      StepScript();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    GuiModalPassHook = nullptr;
    if (GuiSessionOpen) GuiCloseSession();
    code = run.exitCode;
    if (!code) {
      std::string extra = row->closing ? " " + row->closing() : "";
      std::printf("screen closed, state %u%s\n", StateStackTop(&GameStates), extra.c_str());
    }
  }
  player.Stop();
  KeyboardShutdown();
  MouseShutdown();
  GuiShutdown();
  GuiDisplayClose();
  Current = nullptr;
  FilesSetCdFolder(2, nullptr);
  FilesSetExeFolder(nullptr);
  session.Close();
  return code;
}

}  // namespace datakit
