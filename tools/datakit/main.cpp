// datakit: writes the sample world in the game's own formats and checks files with the
// game's own readers.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "datakit/lib/datakit.h"
#include "datakit/lib/fly.h"
#include "datakit/lib/flysound.h"
#include "datakit/lib/guidata.h"
#include "datakit/lib/missionrun.h"
#include "datakit/lib/movie_encode.h"
#include "datakit/lib/netfly.h"
#include "datakit/lib/quickrun.h"
#include "datakit/lib/scene.h"
#include "datakit/lib/screen.h"
#include "datakit/lib/terrain_scene.h"

namespace {

// Returns 2 so that a command can end with "return Usage()" on a bad command line. A command that
// was understood but failed returns 1 in most cases, which lets a calling script tell the two
// apart.
int Usage() {
  std::fprintf(stderr,
               "usage: datakit write DIR        lay out a sample installation in DIR\n"
               "       datakit check FILE...    read each file with the game's reader\n"
               "       datakit seed TARGET DIR  write seed inputs for a fuzz target\n"
               "       datakit scene [--terrain] --api N [--size WxH] OUT.bmp\n"
               "                                render the graphics test scene, or the sample world's\n"
               "                                terrain (api 0: device back-end, 1: board back-end at\n"
               "                                640x480, 800x600, 960x720 or 1024x768, 2: OpenGL)\n"
               "       datakit fly [--api N] [--seconds S] [--size WxH] [--time HH:MM] [--scene NAME]\n"
               "                   [--track T] [--events FILE] [--input FILE] [--player TYPE] [--view M]\n"
               "                   [--world DIR] [--dev-page N] [--dynedit] [--dev-menu ITEM SUB] [--triggers]\n"
               "                   [--start-camera] [--wav OUT.wav] [--setting NAME=VALUE]...\n"
               "                   [--radio T:KIND:SPEAKER[:ARG...]]... OUT.bmp\n"
               "                                fly the sample flight (the player's P-51 level at 1000 m,\n"
               "                                a B-17 ahead, a tank on the road) for S simulated seconds\n"
               "                                (default 10); write the last frame and print\n"
               "                                the altitude, speed and heading; --time HH:MM sets the\n"
               "                                mission day's clock first and prints the sky's state;\n"
               "                                --input plays an input script (the README's grammar: e.g.\n"
               "                                'T down|up|press [SHIFT] [CTRL] [ALT] KEY', 'T joy axis N V',\n"
               "                                'wait seconds S', 'shot NAME', 'end'); exit 2 for a bad\n"
               "                                line, 3 for a wait unmet after 120 s\n"
               "                                --scene patrol flies the AI's patrol (a P-51 flight under\n"
               "                                the autopilot, three B-17s, a P-47 crippled at 20 s);\n"
               "                                --scene dogfight|armour|strafe flies a combat scene (two\n"
               "                                P-51s and two B-17s against three Bf 109s; six Shermans\n"
               "                                against six Panzers; two P-51s strafing four trucks) and\n"
               "                                prints every loss ('kill') and the rounds each aircraft fired;\n"
               "                                --track T prints every aircraft's track every T simulated\n"
               "                                seconds and the waypoint and parachute events;\n"
               "                                --world DIR flies in a world 'datakit write' made;\n"
               "                                --dev-page N (0-3) shows a developer page and prints\n"
               "                                its texts of the last frame ('dev: TEXT'), --dynedit\n"
               "                                switches the in-flight edit mode on, --dev-menu ITEM SUB\n"
               "                                shows the tuning menu from the second frame;\n"
               "                                --player TYPE makes the player's aircraft that entity type\n"
               "                                (e.g. FW190); the cockpit kind, model and eye are printed\n"
               "                                after the last frame; --start-camera flies the start camera\n"
               "                                in first; --view M (1-8, 11, 15) sets view mode M up as its\n"
               "                                key does (6 the virtual cockpit, 11 the front view without\n"
               "                                cockpit); both print the views after the last frame;\n"
               "                                --triggers prints what the sample mission's triggers do;\n"
               "                                --wav OUT.wav writes the game's sound on the flight's clock\n"
               "                                (else it plays to the null sink); --setting NAME=VALUE sets a\n"
               "                                kq7.ini key; prints 'sound started ID:N ...' or 'sound off';\n"
               "                                --radio T:KIND:SPEAKER[:ARG...] asks the radio for a message\n"
               "                                at flight time T; prints 'radio T kind K speaker S waves N\n"
               "                                caption TEXT' per message started\n"
               "       datakit mission FILE [--seconds S] [--world W]\n"
               "                                fly a mission file headless (single mission, the\n"
               "                                autopilot flying) for at most S simulated seconds\n"
               "                                (default 600); print what its triggers do, the end,\n"
               "                                the summary page, the reasons and the plane statistics\n"
               "       datakit netfly --peers N [--transport tcp|ipx] [--seconds S] [--outside K] [--kill P --kill-at S]\n"
               "                                a networked flight: N peer processes on 127.0.0.1 to\n"
               "                                127.0.0.N (the first hosts) join, each flies its own\n"
               "                                P-51 for S seconds (default 10), and each prints per\n"
               "                                other peer the largest distance of its replica from the\n"
               "                                owner's aircraft at the same simulated time, and its\n"
               "                                bytes sent per second; --outside K makes the host wait\n"
               "                                up to 60 s for K more players joining from 127.0.0.N+1 on\n"
               "                                the game's port\n"
               "       datakit movie FILE.wve OUT_DIR [N...]\n"
               "                                decode a movie and write its frames (or frames N) as BMP\n"
               "       datakit gui OUT_DIR      run a headless GUI session and write its gallery pages\n"
               "                                (buttons, labels, text, scroll, dialogs, menus, imageview, lists, filedialog)\n"
               "                                as 800x600 BMPs; print the menus', image view's, lists' and file dialog's notes\n"
               "       datakit screens [--world W] OUT_DIR\n"
               "                                walk through the mission browser, the quick-mission set-up\n"
               "                                (single player and multiplayer host) and the campaign list;\n"
               "                                write missions.bmp, quick.bmp and quick_mp.bmp and print\n"
               "                                each type's missions, the first summary, the Me262\n"
               "                                load-outs, the boxes, FLY's start and each campaign\n"
               "       datakit screen NAME [--world W] [--script FILE] OUT_DIR\n"
               "                                open a front-end screen (options) in a headless GUI session\n"
               "                                on W (or a temporary world), W/BIN/kq7.ini its settings; the\n"
               "                                input script drives it a GUI frame a step ('push TEXT', 'hit ID\n"
               "                                [CELL]', 'shot NAME' into OUT_DIR, 'dump'); prints 'screen\n"
               "                                closed, state S'; exit 2 for a bad line, 3 for an unmet wait\n"
               "                                or a screen still open 600 frames after the script's end\n"
               "       datakit help             list the formats\n");
  return 2;
}

// "WxH" into the two numbers; false when it is not that.
bool ParseSize(const char* text, int* width, int* height) {
  // The fourth conversion is there to fail. "800x600" fills three fields and passes, "800x600a"
  // fills four and "800x" only two, and both are refused. Just the shape is tested, not the range
  // of the numbers, and the outputs may have been changed even when the result is false.
  char x = 0;
  char tail = 0;
  return std::sscanf(text, "%d%c%d%c", width, &x, height, &tail) == 3 && (x == 'x' || x == 'X');
}

// Goes through all the files even after a failure, and returns 1 if at least one failed or had no
// reader.
int Check(int argc, char** argv) {
  int failures = 0;
  for (int i = 2; i < argc; ++i) {
    datakit::fs::path path = argv[i];
    const datakit::Format* format = nullptr;
    // The first format that claims the path wins, so the order of Formats() matters where two
    // claims overlap. Both functions are tested before the call because a format may leave either
    // of them empty.
    for (const auto& f : datakit::Formats())
      if (f.claims && f.check && f.claims(path)) { format = &f; break; }
    if (!format) {
      std::printf("%s: no reader for this kind of file\n", argv[i]);
      ++failures;
      continue;
    }
    std::string report;
    bool ok = false;
    // Exceptions are caught per file and not left to main, so one unreadable file becomes an ERROR
    // line and the next is still checked. The flag is still false at that point, as the assignment
    // never took place.
    try {
      ok = format->check(path, report);
    } catch (const std::exception& e) {
      report = e.what();
    }
    // Reports may or may not end in a newline. One is added only to a report that has text and
    // lacks it, so an empty report leaves no blank line.
    std::printf("%s (%s): %s\n%s%s", argv[i], format->name.c_str(), ok ? "ok" : "ERROR", report.c_str(),
                report.empty() || report.back() == '\n' ? "" : "\n");
    if (!ok) ++failures;
  }
  return failures ? 1 : 0;
}

// The search does not stop at the first match: several seeds may carry the same target name, and
// all of them write into the folder. An unknown target returns 1 without a message, and the folder
// has been created by then.
int Seed(const std::string& target, const datakit::fs::path& dir) {
  int found = 0;
  datakit::fs::create_directories(dir);
  for (const auto& f : datakit::Formats())
    for (const auto& [name, write] : f.seeds)
      if (name == target) { write(dir); ++found; }
  return found ? 0 : 1;
}

// datakit scene --api N [--size WxH] OUT.bmp
int Scene(int argc, char** argv) {
  // The -1 marks an api that was not given. Unlike the size, it has no default, and the test after
  // the loop refuses a command line without it.
  int api = -1, width = 640, height = 480;
  bool terrain = false;
  std::string out;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--terrain") {
      terrain = true;
    } else if (a == "--api" && i + 1 < argc) {
      // strtol leaves end at the first character it did not use, so "1x" is refused because *end
      // is not the terminator. An option that comes last without its value fails the i + 1 test,
      // falls through to the final branch and shows the usage.
      char* end = nullptr;
      long v = std::strtol(argv[++i], &end, 10);
      if (!end || *end || v < 0 || v > 99) return Usage();
      api = int(v);
    } else if (a == "--size" && i + 1 < argc) {
      if (!ParseSize(argv[++i], &width, &height)) return Usage();
    } else if (out.empty() && !a.empty() && a[0] != '-') {
      // The first argument without a leading dash is the output file. A second one finds the name
      // already set and ends in the usage text.
      out = a;
    } else {
      return Usage();
    }
  }
  if (api < 0 || out.empty()) return Usage();
  std::string error;
  // The two renderers take the same arguments and report failure the same way, so only the choice
  // of scene differs. Api numbers up to 99 pass the parser, and it is left to them to accept or
  // refuse one.
  bool ok = terrain ? datakit::RenderTerrainBmp(api, width, height, out, &error)
                    : datakit::RenderSceneBmp(api, width, height, out, &error);
  if (!ok) {
    std::fprintf(stderr, "datakit: scene: %s\n", error.c_str());
    return 1;
  }
  // Works out the name for the message only. The suffix is appended, not exchanged, so "a.png" is
  // shown as "a.png.bmp". Only the two spellings tested here count as having it already.
  datakit::fs::path written = out;
  if (written.extension() != ".bmp" && written.extension() != ".BMP") written += ".bmp";
  std::printf("datakit: scene written to %s\n", written.string().c_str());
  return 0;
}

// datakit fly [--api N] [--seconds S] [--size WxH] [--time HH:MM] [--scene patrol] [--track T]
//             [--events FILE] [--input FILE] [--triggers] [--wav OUT.wav] [--setting NAME=VALUE]... OUT.bmp
int Fly(int argc, char** argv) {
  // Options keep the defaults of FlyOptions unless an argument sets them. Values are tested as
  // they are read, so a bad one shows the usage before any flight starts.
  datakit::FlyOptions o;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    char* end = nullptr;
    if (a == "--api" && i + 1 < argc) {
      long v = std::strtol(argv[++i], &end, 10);
      if (!end || *end || v < 0 || v > 2) return Usage();
      o.api = int(v);
    } else if (a == "--seconds" && i + 1 < argc) {
      double v = std::strtod(argv[++i], &end);
      // The range is written as a negated "inside" test on purpose: strtod accepts "nan", for
      // which v < 0 and v > 3600 are both false, and only this form refuses it. Zero seconds is
      // allowed.
      if (!end || *end || !(v >= 0 && v <= 3600)) return Usage();
      o.seconds = float(v);
    } else if (a == "--size" && i + 1 < argc) {
      if (!ParseSize(argv[++i], &o.width, &o.height)) return Usage();
    } else if (a == "--input" && i + 1 < argc) {
      o.input = argv[++i];
    } else if (a == "--scene" && i + 1 < argc) {
      o.scene = argv[++i];
      // The names are checked here, so a misspelt scene shows the usage and never reaches RunFly.
      if (o.scene != "patrol" && o.scene != "dogfight" && o.scene != "armour" && o.scene != "strafe") return Usage();
    } else if (a == "--track" && i + 1 < argc) {
      double v = std::strtod(argv[++i], &end);
      // Zero is refused here, unlike for the seconds, because this is the interval between two
      // track prints.
      if (!end || *end || !(v > 0 && v <= 3600)) return Usage();
      o.track = float(v);
    } else if (a == "--time" && i + 1 < argc) {
      int hours = -1, minutes = -1;
      char colon = 0, tail = 0;
      // As in ParseSize, exactly three conversions must succeed, so "6:30" passes while "6:30pm"
      // and "6" do not. The separator is read as a character and compared afterwards, and the hour
      // ends at 23, which refuses "24:00".
      if (std::sscanf(argv[++i], "%d%c%d%c", &hours, &colon, &minutes, &tail) != 3 || colon != ':' || hours < 0 ||
          hours > 23 || minutes < 0 || minutes > 59)
        return Usage();
      o.dayHours = hours, o.dayMinutes = minutes;
    } else if (a == "--events" && i + 1 < argc) {
      o.events = argv[++i];
    } else if (a == "--world" && i + 1 < argc) {
      o.world = argv[++i];
    } else if (a == "--dev-page" && i + 1 < argc) {
      long v = std::strtol(argv[++i], &end, 10);
      if (!end || *end || v < 0 || v > 3) return Usage();
      o.devPage = int(v);
    } else if (a == "--dynedit") {
      o.dynEdit = true;
    } else if (a == "--dev-menu" && i + 2 < argc) {
      // This option takes two values, hence the i + 2 in its condition. With only one value left
      // the branch is skipped and the usage is shown.
      long item = std::strtol(argv[++i], &end, 10);
      if (!end || *end || item < 0 || item > 5) return Usage();
      long sub = std::strtol(argv[++i], &end, 10);
      if (!end || *end || sub < 0 || sub > 16) return Usage();
      o.devMenuItem = int(item), o.devMenuSub = int(sub);
    } else if (a == "--wav" && i + 1 < argc) {
      o.wav = argv[++i];
    } else if (a == "--setting" && i + 1 < argc) {
      std::pair<std::string, std::string> setting;
      std::string why;
      // The parser's own reason is printed ahead of the usage text, which is long and does not say
      // which setting was wrong. Settings given more than once are collected in the order of the
      // command line.
      if (!datakit::ParseFlySetting(argv[++i], &setting, &why)) {
        std::fprintf(stderr, "datakit: fly: %s\n", why.c_str());
        return Usage();
      }
      o.settings.push_back(setting);
    } else if (a == "--player" && i + 1 < argc) {
      o.player = argv[++i];
    } else if (a == "--start-camera") {
      o.startCamera = true;
    } else if (a == "--view" && i + 1 < argc) {
      long v = std::strtol(argv[++i], &end, 10);
      // The accepted views are 1 to 8, 11 and 15; the numbers between them are refused. Zero is
      // refused too, since further down a view of 0 means that none was asked for.
      if (!end || *end || !((v >= 1 && v <= 8) || v == 11 || v == 15)) return Usage();
      o.view = int(v);
    } else if (a == "--triggers") {
      o.triggers = true;
    } else if (a == "--radio" && i + 1 < argc) {
      datakit::FlyRadioCall call;
      std::string why;
      // Handled like a setting: the reason for a refusal comes before the usage, and accepted
      // calls are kept in command-line order.
      if (!datakit::ParseFlyRadio(argv[++i], &call, &why)) {
        std::fprintf(stderr, "datakit: fly: %s\n", why.c_str());
        return Usage();
      }
      o.radio.push_back(call);
    } else if (o.out.empty() && !a.empty() && a[0] != '-') {
      o.out = a;
    } else {
      return Usage();
    }
  }
  if (o.out.empty()) return Usage();
  datakit::FlyReport r;
  std::string error;
  // The report is read even when the run fails, because it carries the input script's exit code.
  // Without such a code the failure returns 1.
  if (!datakit::RunFly(o, &r, &error)) {
    std::fprintf(stderr, "datakit: fly: %s\n", error.c_str());
    return r.inputExit ? r.inputExit : 1;  // the input script's exit codes: 2 bad line, 3 wait unmet
  }
  for (const std::string& line : r.inputDelivered) std::printf("input delivered at %s\n", line.c_str());
  // Printed whenever an input script was given, even if it delivered nothing, so a count of 0 can
  // be told from a run without a script.
  if (!o.input.empty()) std::printf("%zu input events delivered\n", r.inputDelivered.size());
  datakit::fs::path written = o.out;
  if (written.extension() != ".bmp" && written.extension() != ".BMP") written += ".bmp";
  // The time shown is the frames flown multiplied by the step, so it tells what was simulated and
  // may differ from the seconds asked for.
  std::printf("datakit: flew %d frames (%.2f s); last frame written to %s\n", r.frames, double(r.frames) * o.step,
              written.string().c_str());
  std::printf("altitude %.1f m (start %.1f m), speed %.1f m/s, heading %.1f degrees\n", double(r.altitude),
              double(r.startAltitude), double(r.speed), double(r.heading));
  // From here on, lines appear only if the matching option was given, except for the sound, radio
  // and cockpit output, which does not depend on one. A script that reads this output should look
  // for a line by its text, not by its position.
  if (o.dayHours >= 0) std::printf("%s\n", r.sky.c_str());
  if (!o.events.empty()) std::printf("%s\n", r.effects.c_str());
  // Page 0 is accepted on the command line but prints no developer lines, as the test asks for
  // more than 0.
  if (o.devPage > 0) {
    for (const std::string& text : r.devTexts) std::printf("dev: %s\n", text.c_str());
    std::printf("dev lines %d\n", r.devLines);
  }
  std::printf("%s\n", r.sound.c_str());
  for (const std::string& line : r.radio) std::printf("%s\n", line.c_str());
  std::printf("%s\n", r.cockpit.c_str());
  if (o.startCamera) {
    // A negative frame number means that the camera had not arrived by the end of the flight.
    if (r.startCameraFrame >= 0) std::printf("start camera arrived in frame %d\n", r.startCameraFrame);
    else std::printf("start camera still flying in\n");
  }
  // The view line is wanted for three reasons: the start camera, a chosen view, or an input
  // script, which may have changed the view by keys. The popup line follows only when there is
  // text for it.
  if (o.startCamera || o.view != 0 || !o.input.empty()) {
    std::printf("%s\n", r.view.c_str());
    if (!r.popup.empty()) std::printf("%s\n", r.popup.c_str());
  }
  return 0;
}

// datakit mission FILE [--seconds S] [--world W]
int Mission(int argc, char** argv) {
  // Parses like Fly but with few options. The one argument without a dash is the mission file, and
  // a second one shows the usage.
  datakit::MissionRunOptions o;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    char* end = nullptr;
    if (a == "--seconds" && i + 1 < argc) {
      double v = std::strtod(argv[++i], &end);
      // Zero is refused here although fly accepts it, because this value is the longest time the
      // mission may run. The negated form again keeps "nan" out.
      if (!end || *end || !(v > 0 && v <= 3600)) return Usage();
      o.seconds = float(v);
    } else if (a == "--world" && i + 1 < argc) {
      o.world = argv[++i];
    } else if (o.file.empty() && !a.empty() && a[0] != '-') {
      o.file = a;
    } else {
      return Usage();
    }
  }
  if (o.file.empty()) return Usage();
  // An absolute path stays right even if the working directory changes during the run. An empty
  // path is left alone, since it stands for no world having been named.
  if (!o.world.empty()) o.world = datakit::fs::absolute(o.world);
  datakit::MissionRunReport r;
  std::string error;
  // Only success or failure is looked at here, and nothing from the report is printed. A failed
  // run returns 1, while a bad command line has already returned 2.
  if (!datakit::RunMission(o, &r, &error)) {
    std::fprintf(stderr, "datakit: mission: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// Picks the command by its first argument. Several conditions include the argument count, so a
// known command with the wrong number of arguments matches nothing and falls through to the usage
// at the end.
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  // The one place where exceptions from the commands end up: they become a message and exit code
  // 1. Check catches its own per file, so what arrives from there was thrown outside a reader.
  try {
    if (cmd == "write" && argc == 3) {
      // The success message is reached only if this call returns; an exception from it skips
      // straight to the handler below.
      datakit::WriteWorld(argv[2]);
      std::printf("datakit: sample world written to %s\n", argv[2]);
      return 0;
    }
    if (cmd == "check" && argc >= 3) return Check(argc, argv);
    if (cmd == "seed" && argc == 4) return Seed(argv[2], argv[3]);
    // From here the commands get the whole argument list and judge it themselves, so no count is
    // tested. Their own options start at index 2.
    if (cmd == "scene") return Scene(argc, argv);
    if (cmd == "fly") return Fly(argc, argv);
    if (cmd == "mission") return Mission(argc, argv);
    if (cmd == "netfly") return datakit::NetFlyMain(argc, argv);
    if (cmd == "quick") return datakit::QuickMain(argc, argv);
    if (cmd == "screen") return datakit::ScreenMain(argc, argv);
    if (cmd == "campaign") return datakit::CampaignMain(argc, argv);
    if (cmd == "screens") return datakit::ScreensMain(argc, argv);
    if (cmd == "gui") {
      // The count is tested inside the branch here, with the same result as falling through: the
      // usage and exit code 2.
      if (argc != 3) return Usage();
      std::string error;
      if (!datakit::WriteGuiGallery(argv[2], &error)) {
        std::fprintf(stderr, "datakit: gui: %s\n", error.c_str());
        return 1;
      }
      // The page names are listed after the gallery has been written, so a failed run names no
      // files.
      for (const auto& page : datakit::GuiGalleryPages()) std::printf("datakit: gui page %s/%s\n", argv[2], page.c_str());
      return 0;
    }
    if (cmd == "movie" && argc >= 4) {
      std::vector<int> frames;
      // Without frame numbers the list stays empty, which the usage text describes as writing the
      // whole movie. atoi gives 0 for text that is no number, so such an argument asks for frame
      // 0.
      for (int i = 4; i < argc; ++i) frames.push_back(std::atoi(argv[i]));
      return datakit::MovieFramesToBmp(argv[2], argv[3], frames);
    }
    if (cmd == "help") {
      // Goes to standard output, unlike the usage text, so it can be piped. Names are padded to 16
      // columns to line up the descriptions, and a longer name is printed in full.
      for (const auto& f : datakit::Formats()) std::printf("%-16s %s\n", f.name.c_str(), f.description.c_str());
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "datakit: %s\n", e.what());
    return 1;
  }
  // Reached by an unknown command and by a known one whose count did not fit, such as "write"
  // without a folder.
  return Usage();
}
