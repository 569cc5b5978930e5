// Data kit: a flight that runs and draws. The sample world with the player's P-51 in level
// flight, a B-17 ahead and a tank on the road, entered through the flight session and run at a
// fixed step on a headless back-end, with
// the key file and the input devices started as the program starts them and the input frame
// run before every frame (an input script may push keys, joystick and mouse events); the last frame is saved as a BMP file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "datakit/lib/datakit.h"

class Aircraft;

namespace datakit {

// A radio message asked for at a flight time (`datakit fly --radio T:KIND:SPEAKER[:ARG...]`).
struct FlyRadioCall {
  float time = 0;
  int kind = 0, speaker = 0;
  std::vector<int32_t> args;
};
// "T:KIND:SPEAKER[:ARG...]" (at most 20 arguments); false, with the reason, when it is not one.
bool ParseFlyRadio(const std::string& text, FlyRadioCall* out, std::string* error);

struct FlyOptions {
  int api = 0;          // 0 device back-end, 1 board back-end (board sizes only), 2 OpenGL
  float seconds = 10;   // simulated seconds
  int width = 640, height = 480;
  float step = 1 / 30.0f;  // simulated seconds per frame
  fs::path out;            // the picture; ".bmp" is added when missing
  fs::path world;          // an installation the data kit wrote; empty: a temporary one
  fs::path input;          // an input script (views/inputscript.h); empty: no input
  std::string scene;       // "" the plain scene, "patrol" the patrol scene
  float track = 0;         // seconds between the track lines of every aircraft; 0 none
  std::function<void(const std::string&)> trackSink;  // where track and event lines go
  int dayHours = -1;       // the mission day's clock before the first frame (seconds 0);
  int dayMinutes = 0;      // -1: the session's own
  fs::path events;         // scripted events (flyevents.h); empty: none
  // Developer tools, switched on after the flight was entered: a debug page (-1 none), the
  // in-flight edit mode, and the tuning menu with its two cursor words from the second frame
  // (the sky's bands blended once).
  int devPage = -1;
  bool dynEdit = false;
  int devMenuItem = -1, devMenuSub = 0;
  fs::path wav;            // game sound into this WAV file; empty: the null sink
  std::vector<std::pair<std::string, std::string>> settings;  // kq7.ini keys and values
  std::string player;      // the player's aircraft type (entity-table name); empty: "P51"
  bool startCamera = false;  // fly the start camera in first (the world stands still until it arrives)
  int view = 0;              // a view mode set up after the entry as its key does (1-8, 11, 15); 0 none
  bool triggers = false;   // print what the mission's triggers do ("T trigger NAME fired", ...)
  std::vector<FlyRadioCall> radio;  // RadioSay at their flight times
  // A scene of the caller's own instead of the sample flight's (netfly): it places the
  // aircraft and answers the one the flight reports (null, with the reason, on failure); the
  // flight's entry is pushed after it.
  std::function<Aircraft*(std::string* error)> placeScene;
  std::function<bool(int frame)> beforeFrame;  // before each frame; false ends the flight there
  std::function<void(int frame)> afterFrame;   // after each frame
};

struct FlyReport {
  float startAltitude = 0;
  float altitude = 0;  // m
  float speed = 0;     // m/s
  float heading = 0;   // degrees, 0 north (+z), 90 east (+x)
  int frames = 0;
  float bomberAltitude = 0;  // the B-17's, m
  // Where the last frame's view put the B-17: pixel column and row from the top left.
  bool bomberInView = false;
  float bomberScreen[2] = {};
  std::vector<std::string> inputDelivered;  // the script's lines as they were pushed
  int inputExit = 0;  // 2: a bad script line; 3: a wait of the script unmet (the exit codes)
  // The sky after the last frame: "sky HH:MM sun X Y Z shown S moon X Y Z shown M clear R G B".
  std::string sky;
  // The live effects after the last frame (FlyEffectsLine).
  std::string effects;
  int startCameraFrame = -1;  // the frame in which the start camera arrived; -1 never
  // After the last frame: "view M eye X Y Z angles Y P R viewed ID X Y Z H P R target ..." and,
  // while the pop-up window is open, "popup M eye X Y Z angles Y P R" (else empty).
  std::string view;
  std::string popup;
  // What the developer pages drew in the last frame: each text, and the count of 2D lines.
  std::vector<std::string> devTexts;
  int devLines = 0;
  // Game sound: "sound started ID:N ..." (voices started per effect id) or "sound off".
  std::string sound;
  // The cockpit after the last frame: "cockpit kind K model NAME eye X Y Z".
  std::string cockpit;
  // Per radio message started in the flight: "radio T kind K speaker S waves N caption TEXT".
  std::vector<std::string> radio;
};

// An aircraft of the kind with its flight records and AI pilot in level flight heading north at
// the altitude and speed (m/s), added to the world; null when the type is unknown.
Aircraft* FlyLevelFlight(const char* kind, int side, const float at[3], float speed);

// Sets up a view mode as its key does (the cockpit hidden for 3, 4, 5 and 11); false for a mode
// no key sets up.
bool FlySetUpView(int mode);

// Runs the flight and writes the picture. False, with the reason in `error`, on failure.
bool RunFly(const FlyOptions& options, FlyReport* report, std::string* error);

}  // namespace datakit
