// Data kit: a flight that runs and draws. The sample world with the player's P-51 in level
// flight, a B-17 ahead and a tank on the road, entered through the flight session and run at a
// fixed step on a headless back-end, with
// the key file and the input devices started as the program starts them and the input frame
// run before every frame (an input script may push keys, joystick and mouse events); the last frame is saved as a BMP file.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "datakit/lib/datakit.h"

class Aircraft;

namespace datakit {

struct FlyOptions {
  int api = 0;          // 0 device back-end, 1 board back-end (board sizes only), 2 OpenGL
  float seconds = 10;   // simulated seconds
  int width = 640, height = 480;
  float step = 1 / 30.0f;  // simulated seconds per frame
  fs::path out;            // the picture; ".bmp" is added when missing
  fs::path world;          // an installation the data kit wrote; empty: a temporary one
  fs::path input;          // an input script (flyinput.h); empty: no input
  std::string scene;       // "" the plain scene, "patrol" the patrol scene
  float track = 0;         // seconds between the track lines of every aircraft; 0 none
  std::function<void(const std::string&)> trackSink;  // where track and event lines go
  int dayHours = -1;       // the mission day's clock before the first frame (seconds 0);
  int dayMinutes = 0;      // -1: the session's own
  fs::path events;         // scripted events (flyevents.h); empty: none
  fs::path wav;            // game sound into this WAV file; empty: the null sink
  std::vector<std::pair<std::string, std::string>> settings;  // kq7.ini keys and values
  std::string player;      // the player's aircraft type (entity-table name); empty: "P51"
  int view = 0;            // the main view's mode from the first frame on (1..12); 0: the flight's own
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
  // The sky after the last frame: "sky HH:MM sun X Y Z shown S moon X Y Z shown M clear R G B".
  std::string sky;
  // The live effects after the last frame (FlyEffectsLine).
  std::string effects;
  // Game sound: "sound started ID:N ..." (voices started per effect id) or "sound off".
  std::string sound;
  // The cockpit after the last frame: "cockpit kind K model NAME eye X Y Z".
  std::string cockpit;
};

// An aircraft of the kind with its flight records and AI pilot in level flight heading north at
// the altitude and speed (m/s), added to the world; null when the type is unknown.
Aircraft* FlyLevelFlight(const char* kind, int side, const float at[3], float speed);

// Runs the flight and writes the picture. False, with the reason in `error`, on failure.
bool RunFly(const FlyOptions& options, FlyReport* report, std::string* error);

}  // namespace datakit
