// The mission browser.
#include "missions/browser.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/res.h"
#include "flight/flight.h"
#include "frontend/shellcalls.h"
#include "game/session.h"
#include "gui/guicontrols.h"
#include "missions/screenchain.h"
#include "platform/heap.h"

MissionListEntry MissionEntries[kMissionListEntries];
int32_t MissionEntryCount = 0;
int32_t MissionEntryTotal = 0;
MissionBrowserControls MissionBrowser;

namespace {

const char* const kNoSummary = "(No mission summary available)";
const char* const kTypeNames[5] = {"Allied", "Axis", "Allied Training", "Axis Training", "Custom"};
using screenchain::CallPrevious;
using screenchain::Chain;
using screenchain::Label;

bool Live() { return screenchain::Marked(MissionBrowser.window, &MissionBrowser); }

// The word at `at` (a "."): up to a blank or a non-printing character, at most 31 characters.
std::string WordAt(const std::string& text, size_t at) {
  size_t end = at;
  while (end < text.size() && end - at < 31) {
    unsigned char c = static_cast<unsigned char>(text[end]);
    if (c == ' ' || c < 32 || c == 127) break;
    ++end;
  }
  return text.substr(at, end - at);
}

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

bool Contains(const std::string& word, const char* marker, size_t* where) {
  std::string lower = word, m = marker;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : m) c = char(std::tolower(static_cast<unsigned char>(c)));
  *where = lower.find(m);
  return *where != std::string::npos;
}

// Appends the word and a blank. Mended: the summary ran past its 8191 characters; what does
// not fit is cut off.
void Append(char* out, size_t size, const std::string& word) {
  size_t used = std::strlen(out);
  if (used + 1 >= size) return;
  size_t n = std::min(word.size(), size - 2 - used);
  std::memcpy(out + used, word.data(), n);
  out[used + n] = ' ';
  out[used + n + 1] = 0;
}

// The summary of a whole text, control characters already blanks: false when there is none.
bool ReadSummary(const std::string& text, char* out, size_t size) {
  out[0] = 0;
  size_t last = text.rfind('.');
  if (last == std::string::npos) return false;
  size_t found = std::string::npos;
  for (size_t p = last; p-- > 0;)
    if (text[p] == '.' && Same(WordAt(text, p), ".MissionSummary")) {
      found = p;
      break;
    }
  if (found == std::string::npos) return false;
  // The words after the keyword itself (whatever follows it without a blank, such as its line
  // feed, starts the first word).
  size_t at = found + std::strlen(".MissionSummary");
  bool taken = false;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    size_t marker;
    bool ends = Contains(word, ".EndMissionSummary", &marker);
    if (ends) {
      // Mended: a word that ran into the end marker ("river.\n.EndMissionSummary") was lost
      // with it; what stands before the marker is kept.
      word.resize(marker);
      while (!word.empty() && word.back() == '\n') word.pop_back();
      if (word.empty()) break;
    }
    if (!taken) {
      if (word == "\n") continue;
      if (word[0] == '\n') word.erase(0, 1);
      if (word.empty()) continue;
    }
    Append(out, size, word);
    taken = true;
    if (ends) break;
  }
  return taken;
}

void Copy(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text); }

void AddRow(GuiWindow* list, int index) {
  GuiListItem item{};
  Copy(item.text, sizeof item.text, MissionEntries[index].title);
  item.data1 = uintptr_t(index);
  GuiSendMessage(list, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
}

void EmptyList(GuiWindow* list) {
  while (GuiSendMessage(list, kGuiListCount, 0, 0) > 0)
    if (!GuiSendMessage(list, kGuiListDelete, 0, 0)) break;
}

// The entry of the selected row; -1 when none is selected.
int SelectedEntry() {
  if (!Live() || !MissionBrowser.list) return -1;
  int32_t row = GuiSendMessage(MissionBrowser.list, kGuiListGetSelection, 0, 0);
  if (row < 0) return -1;
  GuiListItem item{};
  GuiSendMessage(MissionBrowser.list, kGuiListGetItem, GuiParam(intptr_t(row)), reinterpret_cast<GuiParam>(&item));
  int index = int(intptr_t(item.data1));
  return index >= 0 && index < MissionEntryCount ? index : -1;
}


}  // namespace

void MissionListReset() { MissionEntryCount = 0; }

int MissionListReadHeader(const char* name) {
  // Mended: the entries are bounded (300, names of 255 characters); beyond them nothing is
  // read.
  if (!name || MissionEntryCount < 0 || MissionEntryCount >= kMissionListEntries) return 0;
  size_t length = std::strlen(name);
  if (length == 0 || length >= size_t(kMissionFileNameSize)) return 0;
  std::string upper = name, lower = name;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (upper == "PREVIOUS.MIS") return 0;
  MissionListEntry& e = MissionEntries[MissionEntryCount];
  e.type = kMissionTypeUnset;
  if (MissionKind == 1) {
    if (lower.rfind("ca", 0) == 0 || lower.rfind("cx", 0) == 0 || lower.rfind("mapc", 0) == 0 ||
        lower == "quickmission.mis" || lower == "fly_now.mis")
      return 0;
    std::string two = lower.substr(0, 2);
    e.type = two == "sa" ? kMissionAllied : two == "sx" ? kMissionAxis : two == "ta" ? kMissionAlliedTraining
             : two == "tx" ? kMissionAxisTraining : kMissionCustom;
  }
  Copy(e.fileName, sizeof e.fileName, upper.c_str());
  uint32_t size = 0;
  auto* data = static_cast<char*>(ResLoadFile(name, &size, nullptr, 0));
  if (!data) return 0;
  std::string text(data, size);
  PoolFree(data);
  for (char& c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if ((u < 32 || u == 127) && u != '\n') c = ' ';
  }
  size_t first = text.find('.');
  // Mended: the header was compared with its case counting while the mission reader takes
  // ".mission" as well; both are compared without regard to case.
  if (first != std::string::npos && !Same(WordAt(text, first), ".Mission")) return 0;
  // The title is cut to its 127 characters.
  std::string title = upper.substr(0, upper.find('.'));
  Copy(e.title, sizeof e.title, title.c_str());
  if (!ReadSummary(text, e.summary, sizeof e.summary)) Copy(e.summary, sizeof e.summary, kNoSummary);
  return 1;
}

void MissionRegisterFiles() {
  ResMountPattern("*.sqs");
  ResMountPattern("*.sqg");
  SessionRegisterDataPatterns();
  // The missions folder of the installation as well as the data folder's.
  ResMountPattern("MISSIONS\\*.MIS");
}

void MissionListFill(GuiWindow* list) {
  MissionRegisterFiles();
  std::vector<std::string> names;
  ResFindCursor cursor;
  std::snprintf(cursor.name, sizeof cursor.name, "*.MIS");
  while (FileNode* node = ResFindNode(&cursor)) names.emplace_back(node->diskName ? node->diskName : node->name);
  MissionListReset();
  for (const std::string& name : names) {
    if (MissionEntryCount >= kMissionListEntries) break;
    if (!MissionListReadHeader(name.c_str())) continue;
    if (list && MissionEntries[MissionEntryCount].type == kMissionAllied) AddRow(list, MissionEntryCount);
    ++MissionEntryCount;
  }
  MissionEntryTotal = MissionEntryCount;
  if (list) GuiSendMessage(list, kGuiListSelect, 0, 0);
}

int MissionTypeDialog(GuiWindow* parent) {
  if (!parent) return 0;
  MissionEntryCount = MissionEntryTotal = 0;
  MissionBrowser = MissionBrowserControls{};
  MissionBrowser.parent = parent;
  ShellCreateHeader(parent);
  ShellCreateFooter(parent);
  GuiRect frame{50, 65, 750, 435};
  GuiWindow* w = GuiCreateWindow(parent, &frame, GuiFramedWindowProc, -1, 0, "DialogA.bmp", 1);
  if (!w) return 0;
  MissionBrowser.window = w;
  screenchain::Mark(w, &MissionBrowser);
  Chain(w, MissionBrowserCommand);
  if (!Label(w, {50, 50, 225, 60}, "MISSION")) return 0;
  GuiRect listRect{50, 65, 225, 275};
  MissionBrowser.list = GuiCreateListBox(w, &listRect, 1, 0);
  if (!MissionBrowser.list) return 0;
  Chain(MissionBrowser.list, MissionListHandler);
  MissionListFill(MissionBrowser.list);
  if (!Label(w, {50, 280, 225, 290}, "TYPE")) return 0;
  GuiRect typeRect{55, 300, 220, 322};
  MissionBrowser.types = GuiCreateDropDown(w, &typeRect, 2, kGuiStyleTextLeft);
  if (!MissionBrowser.types) return 0;
  for (int i = 0; i < 5; ++i) {
    GuiListItem item{};
    Copy(item.text, sizeof item.text, kTypeNames[i]);
    item.data1 = uintptr_t(i);
    GuiSendMessage(MissionBrowser.types, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
  }
  GuiSendMessage(MissionBrowser.types, kGuiListSelect, 0, 0);
  Chain(MissionBrowser.types, MissionTypeListHandler);
  GuiRect summaryFrame{245, 50, 650, 270};
  GuiWindow* panel = GuiCreateWindow(w, &summaryFrame, GuiFramedWindowProc, -1, 0, "DialogB.bmp", 1);
  if (!panel) return 0;
  GuiRect fieldRect{30, 25, 375, 195};
  MissionBrowser.summary = GuiCreateTextEdit(panel, &fieldRect, "TxtFldC.bmp", 3, kGuiEditReadOnly);
  if (!MissionBrowser.summary) return 0;
  MissionBrowserShowSummary();
  GuiRect loadRect{387, 275, 427, 325}, cancelRect{467, 275, 517, 325};
  MissionBrowser.load = GuiCreateBitmapButton(w, &loadRect, kMissionBrowserLoad, 0x4002, "LOAD", "ButBlk.bmp");
  MissionBrowser.cancel = GuiCreateBitmapButton(w, &cancelRect, kMissionBrowserCancel, 0x4002, "CANCEL", "ButRed.bmp");
  if (!MissionBrowser.load || !MissionBrowser.cancel) return 0;
  // Mended: CANCEL had no hot key, so Esc did nothing on this screen; like every front-end
  // CANCEL it answers Esc.
  MissionBrowser.cancel->hotKeyScan = 1;
  return 1;
}

void MissionBrowserShowSummary() {
  if (!Live() || !MissionBrowser.summary || !GuiIsWindowAlive(MissionBrowser.summary)) return;
  GuiSetText(MissionBrowser.summary, " ");
  int index = SelectedEntry();
  if (index >= 0) GuiSetText(MissionBrowser.summary, MissionEntries[index].summary);
}

int32_t MissionListHandler(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  int32_t result = CallPrevious(w, message, a, b);
  // A click (or a key) may have changed the selection.
  if (message == kGuiLeftDown || message == kGuiKeyDown) MissionBrowserShowSummary();
  return result;
}

int32_t MissionTypeListHandler(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  int32_t result = CallPrevious(w, message, a, b);
  if (message != kGuiSelectionChanged || !Live() || !MissionBrowser.list) return result;
  int32_t row = GuiSendMessage(w, kGuiListGetSelection, 0, 0);
  GuiListItem item{};
  if (row >= 0) GuiSendMessage(w, kGuiListGetItem, GuiParam(intptr_t(row)), reinterpret_cast<GuiParam>(&item));
  int type = row >= 0 ? int(intptr_t(item.data1)) : -1;
  EmptyList(MissionBrowser.list);
  for (int i = 0; i < MissionEntryCount; ++i)
    if (MissionEntries[i].type == type) AddRow(MissionBrowser.list, i);
  GuiSendMessage(MissionBrowser.list, kGuiListSelect, 0, 0);
  MissionBrowserShowSummary();
  return result;
}

int32_t MissionBrowserCommand(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message == kGuiCommand && a == kMissionBrowserCancel) {
    GuiEndSession();
    return 1;
  }
  if (message == kGuiCommand && a == kMissionBrowserLoad) {
    // LOAD without a selected row does nothing.
    int index = SelectedEntry();
    if (index < 0) return 1;
    char file[kMissionFileNameSize];
    Copy(file, sizeof file, MissionEntries[index].fileName);
    // Mended: the session was closed at once, freeing this window while its own message was
    // still being handled; it ends at the end of the frame instead.
    GuiEndSession();
    ResMountPattern("*.sqs");
    ResMountPattern("*.sqg");
    SessionRegisterDataPatterns();
    ShellStartMission(file);
    return 1;
  }
  return CallPrevious(w, message, a, b);
}
