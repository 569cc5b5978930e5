// Chat: the history of a chat area and the sending rule (a client's line goes to the host,
// which relays it to every player; the host's own line goes to every player directly).
#pragma once

#include <cstdint>
#include <string>

#include "gui/gui.h"

// The last five lines of a chat area, each cut to 80 characters; the joined text is what the
// output area shows ("%s\n" per line).
struct ChatHistory {
  static constexpr int kLines = 5;
  static constexpr size_t kWidth = 80;
  int count = 0;
  std::string lines[kLines];
  std::string joined;
};

// Appends a line (an empty or missing text is stored as a single space); the sixth drops the
// oldest. What the screens call for NetEvent 5.
void ChatHistoryAdd(ChatHistory* history, const char* text);
// Sends a typed line: "<own callsign>: <text>". 1, or 0 without a session or for an empty
// line (nothing is sent).
int NetChatSend(const char* text);

// ---- The chat area on the screens ----

// The chat window in `parent` at `rect` (the parent's coordinates): the output area (id 2,
// the history) above the one-line input (id 1). A line entered in the input is sent with
// NetChatSend and the input cleared; the history goes with the window.
GuiWindow* ChatWindowCreate(GuiWindow* parent, const GuiRect* rect);
// Appends a line to the window's history and shows the history (screens call it for NetEvent 5).
void ChatWindowAddLine(GuiWindow* chat, const char* text);
int32_t ChatWindowProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
