// kq7 as a host of the input script (views/inputscript.h): KQ7_INPUT=FILE names the script.
// One step a keyboard poll on the game thread (the shell, GUI modal passes and flight frames
// all poll); the clock is the seconds since the script started, the frames the polls. kq7
// takes the input words and wait frames|seconds|state, shot, dump and end.
#pragma once

// Before anything runs (the program's entry): reads KQ7_INPUT's script. 0 when there is none
// or it is good; 2 after "FILE: line N: why" (or a file that cannot be read) on stderr.
int GameInputScriptLoad();
// On the game thread before the devices are detected: the host starts, the keyboard polls
// step the script. False (with the reason on stderr) when the virtual joystick cannot attach.
bool GameInputScriptStart();
// The polls stop stepping it; the virtual joystick goes.
void GameInputScriptStop();
// 3 once a wait of the script went unmet for 120 s (the run then ends as a close does), else 0.
int GameInputScriptExitCode();
