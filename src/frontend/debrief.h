// The debriefing screen, opened by the shell after a flight, and its text routines, which the
// mission results also use for the ground-kill blocks of the statistics page.
#pragma once

#include <cstdint>

#include "gui/gui.h"

struct DebriefRect {
  int left, top, right, bottom;
};

// The page the next paint of the text page draws: 1 summary, 2 statistics, 0 nothing new.
extern uint8_t DebriefPage;

void DebriefOpen();
int32_t DebriefRootProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t DebriefBuild(GuiWindow* root);
int32_t DebriefCommandProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t DebriefPageProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
// Sets the rectangle's bottom to the height the text takes word-wrapped in its width (font 1
// lines); the top, left and right stay.
void DebriefFitTextRect(void* deviceContext, DebriefRect* rect, const char* text);
// Fits the rectangle's bottom to the text, then draws the text word-wrapped in black in the
// window's font.
void DebriefDrawText(void* deviceContext, void* window, DebriefRect* rect, const char* text);
// A statistics line: one font-1 line at the rectangle's top (its bottom set to that line), in
// black in the window's font, narrowed to the rectangle's width when it is wider.
void DebriefDrawTextLine(void* deviceContext, void* window, DebriefRect* rect, const char* text);
int DebriefDrawObjectiveLine(void* deviceContext, void* window, DebriefRect* rect, const char* text);
void DebriefDrawStats(void* deviceContext, GuiWindow* window);

// Forgets the mission planner's pop-up menu.
void PlannerForgetPopupMenu();
