// The in-flight text overlay: the status line, the scrolling message log, the texts queued at
// screen positions for one frame, and the fading title, logo and scrolling message box of the
// mission triggers. One overlay per flight, reached through `HudText`.
#pragma once

#include <cstdint>

#include "gx/gx.h"

// Limits of the overlay's fixed buffers (each with room for its terminator).
constexpr int kHudPositionedSlots = 40;      // texts queued per frame
constexpr int kHudPositionedChars = 101;     // 100 characters
constexpr int kHudStatusChars = 40;          // 39 characters
constexpr int kHudLogChars = 100;            // 99 characters
constexpr int kHudBoxLines = 15;
constexpr int kHudBoxLineChars = 100;        // 99 characters, the line feed included
constexpr int kHudTitleChars = 200;          // 199 characters
constexpr int kHudFontSlots = 6;

struct HudTextPositioned {
  int x, y;
  uint32_t colour;
};

struct HudTextOverlay {
  // The message log: a ring of `logCapacity` entries; `logHead` is the entry the next line
  // writes. Texts, expiry times (simulation seconds) and colours, allocated at creation.
  char* logText;  // logCapacity x kHudLogChars
  float* logExpiry;
  uint32_t* logColour;
  int logHead;
  // Texts queued for the next visible draw; an empty text is a free slot.
  char positionedText[kHudPositionedSlots][kHudPositionedChars];
  HudTextPositioned positioned[kHudPositionedSlots];
  int positionedCount;
  int logCapacity;      // 2 x NumScrollLines
  float logSeconds;     // NumSecondsDisplayText
  int width, height;    // the screen at creation
  uint32_t hidden;      // nonzero while hidden (read by the scene drawing, screenshots, pilot keys)
  char status[kHudStatusChars];
  float statusLeft;     // seconds
  // The scrolling message box.
  char boxLine[kHudBoxLines][kHudBoxLineChars];
  int boxX, boxY;
  float boxHeight, boxWidth;
  float boxLineY[kHudBoxLines];
  float boxFadeIn[kHudBoxLines];   // start times, -1 until the fade starts
  float boxFadeOut[kHudBoxLines];
  float boxSpeed;        // pixels per second
  float boxFadeOutLine;  // a y position
  // The title: text, position as fractions of the screen, start time.
  char title[kHudTitleChars];
  float titleX, titleY, titleStart;
  float fontHeight, rowGap;  // of the slot chosen at creation
  // Six font records: 0 "Abadi10" (also the scene's labels), 1 "Abadi12", 2 never loaded,
  // 3 "lucidaj10", 4 "lucidaj12", 5 "lucidaj14"; fontLoaded[i] is 0 when its sheet failed.
  GXFont fonts[kHudFontSlots];
  uint32_t fontLoaded[kHudFontSlots];
  int fontSlot;  // of the status line, the positioned texts and the log
  float logoStart;
  uint32_t logoShown;
  uint32_t boxActive;
};
extern HudTextOverlay* HudText;  // the flight's overlay; null outside a flight

// Every operation below does nothing with a null overlay.
void HudTextCreate();   // makes HudText for a flight (after the graphics context is open)
void HudTextDestroy();  // frees it; HudText becomes null
// The font slot of the status, positioned and log texts from a FontSize setting (0 small,
// 1 medium, other large) and the screen width.
void HudTextSelectFont(HudTextOverlay* overlay, int fontSize);
// Adds a log entry shown for NumSecondsDisplayText seconds of simulation time. Safe from the
// audio library's thread while the game thread draws.
void HudTextAddLogLine(HudTextOverlay* overlay, const char* text, uint32_t colour);
// The same on the live overlay (`HudText`), read under the log's lock: for callers on other
// threads, such as the radio's captions from the audio library's thread. False when there is
// no overlay (outside a flight).
bool HudTextAddLogLineToCurrent(const char* text, uint32_t colour);
// Queues one text (at most 100 characters, 40 a frame) at a screen position for the next draw.
void HudTextPrintAt(HudTextOverlay* overlay, const char* text, int x, int y, uint32_t colour);
// Shows the text (at most 39 characters; a longer one blanks the line) centred just above the
// bottom edge for that many seconds of simulation time.
void HudTextSetStatus(HudTextOverlay* overlay, const char* text, float seconds);
// A title at (x x screen width, y x screen height) fading in and out over six seconds.
void HudTextSetTitle(HudTextOverlay* overlay, const char* text, float x, float y);
// The logo "nlogo", fading in and out over six seconds from now.
void HudTextShowLogo(HudTextOverlay* overlay);
// Lays the text out as a scrolling message box with its top left corner at (x, y), each line
// crossing the box in that many seconds; answers the box width.
int HudTextWrap(HudTextOverlay* overlay, const char* text, float seconds, int x, int y);
// Empties the title and ends the logo and the message box.
void HudTextClearPresentation(HudTextOverlay* overlay);
// Set or clear the hidden flag, then draw once.
void HudTextHide(HudTextOverlay* overlay);
void HudTextShow(HudTextOverlay* overlay);
// The per-frame draw, after the world and the cockpit and before the in-flight GUI.
void HudTextDraw(HudTextOverlay* overlay);

// The log's row positions and one log entry's drawing (inside the overlay's text frame):
// 1 when the entry took two rows.
void HudTextLogRowPosition(const HudTextOverlay* overlay, int row, int* x, int* y);
int HudTextDrawLogLine(HudTextOverlay* overlay, const char* text, uint32_t colour, int row);
