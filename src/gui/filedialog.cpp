// The file dialog: a modal load or save dialog of the toolkit's own controls, with folder,
// file, drive and filter lists, the folder and name fields, and the accept checks.
//
// The dialog browses in a folder it holds itself (the folder field): it never changes the
// process's current directory, which other threads and the resource files resolve relative
// paths against. Drives are "/" (the hard disk, the first fixed drive) and the CD-ROM drive
// letters the files layer maps ("D:/" ...); paths join with "/"; patterns match without case
// through the files layer's find.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <strings.h>
#include <string>
#include <vector>

#include "gui/gui_internal.h"
#include "gui/guicontrols.h"
#include "platform/files.h"

char GuiFileDialogLastName[260] = {};

namespace {

namespace fs = std::filesystem;

enum { kPanelPrevious = 0, kRequest = 1, kState = 2 };

struct DialogState {
  bool ready = false;           // the opening is done: refreshes and notifications count
  bool patternsFreed = false;
  std::vector<char*> patterns;  // the filter items' pattern copies
};

GuiWindow* activeDialog = nullptr;

const uint32_t kButtonColours[5] = {0xFFFFFF, 0xFFFFFF, 0x808080, 0x000000, 0x000000};

GuiFileRequest* RequestOf(GuiWindow* w) { return reinterpret_cast<GuiFileRequest*>(w->user[kRequest]); }
DialogState* StateOf(GuiWindow* w) { return reinterpret_cast<DialogState*>(w->user[kState]); }
GuiWindow* Control(GuiWindow* w, int32_t id) {
  for (uint32_t i = 0; i < w->childCount; ++i)
    if (w->children[i]->id == id) return w->children[i];
  return nullptr;
}
std::string TextOf(GuiWindow* w) { return w && w->text ? w->text : ""; }
bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// On this platform "*.*" means every name, as it does for the game's own patterns.
std::string FindPattern(const std::string& pattern) { return pattern == "*.*" ? "*" : pattern; }

// The selected filter's pattern, "*.*" when none.
std::string FilterPattern(GuiWindow* dialog) {
  GuiWindow* filters = Control(dialog, kGuiFileFilters);
  int32_t index = filters ? GuiSendMessage(filters, kGuiListGetSelection, 0, 0) : -1;
  if (index < 0) return "*.*";
  GuiListItem item{};
  GuiSendMessage(filters, kGuiListGetItem, GuiParam(intptr_t(index)), reinterpret_cast<GuiParam>(&item));
  const char* pattern = reinterpret_cast<const char*>(item.data2);
  return pattern ? pattern : "*.*";
}

void Empty(GuiWindow* list) {
  while (list && GuiSendMessage(list, kGuiListCount, 0, 0) > 0) GuiSendMessage(list, kGuiListDelete, 0, 0);
}

void Add(GuiWindow* list, const std::string& text, uintptr_t data2 = 0) {
  GuiListItem item{};
  std::snprintf(item.text, sizeof item.text, "%s", text.c_str());
  item.data2 = data2;
  GuiSendMessage(list, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
}

// A folder as the system reports it once entered: absolute, ".." resolved. "" when it cannot
// be entered.
std::string EnterableFolder(const std::string& path) {
  std::string host = FilesHostPath(path.c_str(), true);
  if (host.empty()) return "";
  std::error_code ec;
  fs::path canonical = fs::canonical(host, ec);
  if (ec || !fs::is_directory(canonical, ec)) return "";
  return canonical.string();
}

void Refresh(GuiWindow* dialog) {
  DialogState* s = StateOf(dialog);
  if (!s || !s->ready) return;
  GuiWindow* files = Control(dialog, kGuiFileFiles);
  GuiWindow* folders = Control(dialog, kGuiFileFolders);
  Empty(files);
  Empty(folders);
  std::string folder = WithSlash(TextOf(Control(dialog, kGuiFileFolder)));
  std::string name = TextOf(Control(dialog, kGuiFileName));
  std::string pattern = HasWildcard(name) ? name : FilterPattern(dialog);
  std::vector<FileFindEntry> found;
  if (files && FilesFind((folder + FindPattern(pattern)).c_str(), found))
    for (const FileFindEntry& e : found)
      if (!e.isFolder) Add(files, e.name);
  found.clear();
  if (!folders) return;
  // The files layer lists neither "." nor ".."; ".." stays, to go up, below the root.
  if (EnterableFolder(folder + "..") != EnterableFolder(folder)) Add(folders, "..");
  if (FilesFind((folder + "*").c_str(), found))
    for (const FileFindEntry& e : found)
      if (e.isFolder) Add(folders, e.name);
}

// The drive part of a folder ("/" or "D:/"), "" when it has none.
std::string DrivePart(const std::string& folder) {
  if (folder.size() >= 2 && folder[1] == ':') return folder.substr(0, 2) + "/";
  if (!folder.empty() && folder[0] == '/') return "/";
  return "";
}

void FillDrives(GuiWindow* dialog, GuiFileRequest* request) {
  GuiWindow* drives = Control(dialog, kGuiFileDrives);
  if (!drives) return;
  for (char letter : FilesDrives()) {
    if (letter == 'C') Add(drives, "/");
    else Add(drives, std::string(1, letter) + ":/");
  }
  int32_t count = GuiSendMessage(drives, kGuiListCount, 0, 0);
  int32_t fallback = 0;
  std::string part = DrivePart(TextOf(Control(dialog, kGuiFileFolder)));
  for (int32_t i = count - 1; i >= 0; --i) {
    GuiListItem item{};
    GuiSendMessage(drives, kGuiListGetItem, GuiParam(intptr_t(i)), reinterpret_cast<GuiParam>(&item));
    if (std::strcmp(item.text, "/") == 0) fallback = i;
    if (!part.empty() && strcasecmp(item.text, part.c_str()) == 0) {
      request->flags |= kGuiFileSelectingDrive;
      GuiSendMessage(drives, kGuiListSelect, GuiParam(intptr_t(i)), 0);
      request->flags &= ~kGuiFileSelectingDrive;
      return;
    }
  }
  if (count > 0) GuiSendMessage(drives, kGuiListSelect, GuiParam(intptr_t(fallback)), 0);
}

void FillFilters(GuiWindow* dialog, GuiFileRequest* request, DialogState* s) {
  GuiWindow* filters = Control(dialog, kGuiFileFilters);
  if (!filters) return;
  auto add = [&](const std::string& description, const std::string& pattern) {
    char* copy = new (std::nothrow) char[pattern.size() + 1];
    if (!copy) return;
    std::memcpy(copy, pattern.c_str(), pattern.size() + 1);
    s->patterns.push_back(copy);
    Add(filters, description + "(" + pattern + ")", reinterpret_cast<uintptr_t>(copy));
  };
  if (request->flags & kGuiFileUseFilter) {
    std::string text(request->filter, strnlen(request->filter, sizeof request->filter));
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
      size_t comma = text.find(',', start);
      parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    // Mended: a description without its pattern took a pattern from past the text; the pair
    // is skipped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
      if (!parts[i + 1].empty()) add(parts[i], parts[i + 1]);
  } else {
    add("All Files", "*.*");
  }
  GuiSendMessage(filters, kGuiListSelect, 0, 0);
}

void SetNameFromFilter(GuiWindow* dialog) {
  GuiWindow* name = Control(dialog, kGuiFileName);
  if (!name) return;
  GuiSetText(name, GuiFileDialogLastName[0] ? GuiFileDialogLastName : FilterPattern(dialog).c_str());
}

void Close(GuiWindow* dialog) { GuiCloseDialogPanel(dialog); }

void Accept(GuiWindow* dialog, GuiFileRequest* r) {
  std::string name = TextOf(Control(dialog, kGuiFileName));
  std::string path = WithSlash(TextOf(Control(dialog, kGuiFileFolder))) + name;
  r->result = 1;
  std::snprintf(r->path, sizeof r->path, "%s", path.c_str());
  bool load = (r->flags & kGuiFileLoad) != 0;
  // Mended: a folder and name of more than 259 characters overran the path; such a name is
  // refused as invalid. So is an empty name, which would have named the folder itself, and a
  // name that leaves the folder shown: one with a folder separator ("../x.mis", "/x.mis") or
  // one that names a folder ("..").
  FileInfo info = FilesStat(path.c_str());
  bool leaves = name.find_first_of("/\\") != std::string::npos || name == "." || name == "..";
  if (path.find_first_of("?*<>\"") != std::string::npos || path.size() > 259 || name.empty() || leaves ||
      info.isFolder) {
    GuiMessageBox("File Dialog Error", "OK", nullptr, nullptr, (path + " is not a valid filename !").c_str());
    r->result = 0;
    if (path.size() > 259) r->path[0] = 0;
    return;
  }
  if (load && !info.exists) {
    GuiMessageBox("File Dialog Error", "OK", nullptr, nullptr, (path + " does not exist !").c_str());
    r->result = 0;
    return;
  }
  if (!load && info.exists) {
    if (GuiMessageBox("File Dialog Warning", "Yes", "No", nullptr,
                      (path + " already exists! Replace existing file?").c_str()) != 1)
      r->result = 0;
    while (r->result == 1 && FilesStat(path.c_str()).readOnly) {
      if (GuiMessageBox("File Dialog Warning", "Yes", "No", nullptr, (path + " is write protected! Proceed?").c_str()) != 1)
        r->result = 0;
      // Mended: a write bit that cannot be set would have asked for ever; the save is refused.
      else if (!FilesSetReadOnly(path.c_str(), false))
        r->result = 0;
    }
  }
  std::snprintf(GuiFileDialogLastName, sizeof GuiFileDialogLastName, "%s", name.c_str());
  if (GuiRegistered(dialog)) Close(dialog);
}

void FreePatterns(DialogState* s) {
  if (!s || s->patternsFreed) return;
  for (char* p : s->patterns) delete[] p;
  s->patterns.clear();
  s->patternsFreed = true;
}

}  // namespace

GuiWindow* GuiFileDialogPanel() { return GuiRegistered(activeDialog) ? activeDialog : nullptr; }

int32_t GuiFileDialogProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  GuiFileRequest* r = RequestOf(w);
  DialogState* s = StateOf(w);
  auto previous = reinterpret_cast<GuiHandler>(w->user[kPanelPrevious]);
  switch (message) {
    case kGuiCloseQuery:
      return 1;
    case kGuiSelectionChanged: {
      int32_t index = int32_t(intptr_t(a)), id = int32_t(intptr_t(b));
      if (index == -1 || !r || !s) return 0;
      GuiWindow* list = Control(w, id);
      GuiListItem item{};
      if (list) GuiSendMessage(list, kGuiListGetItem, GuiParam(intptr_t(index)), reinterpret_cast<GuiParam>(&item));
      GuiWindow* folderField = Control(w, kGuiFileFolder);
      switch (id) {
        case kGuiFileFilters:
          SetNameFromFilter(w);
          Refresh(w);
          break;
        case kGuiFileFiles:
          if (GuiWindow* name = Control(w, kGuiFileName)) GuiSetText(name, item.text);
          break;
        case kGuiFileFolders: {
          std::string entered = EnterableFolder(WithSlash(TextOf(folderField)) + item.text);
          if (!entered.empty() && folderField) {
            GuiSetText(folderField, entered.c_str());
            Refresh(w);
          }
          break;
        }
        case kGuiFileDrives:
          if (r->flags & kGuiFileSelectingDrive) break;
          if (!EnterableFolder(item.text).empty() && folderField) {
            GuiSetText(folderField, item.text);
            Refresh(w);
          }
          break;
        default:
          break;
      }
      return 0;
    }
    case kGuiEditFinished:
      if (int32_t(intptr_t(b)) == kGuiFileName && HasWildcard(TextOf(Control(w, kGuiFileName)))) Refresh(w);
      return 0;
    case kGuiKeyFilter: {
      // Enter in the name field accepts the name through the LOAD or SAVE button's hot key
      // (with a pattern typed, the field keeps it and the lists are filtered); Esc reaches
      // the CANCEL button's.
      auto* word = reinterpret_cast<uint32_t*>(a);
      uint32_t scan = word ? (*word & 0xFF) : 0;
      if (!word || int32_t(intptr_t(b)) != kGuiFileName) return 0;
      if (scan == 0x01 || ((scan == 0x1C || scan == 0x9C) && !HasWildcard(TextOf(Control(w, kGuiFileName))))) *word = 0;
      return 0;
    }
    case kGuiCommand:
      if (!r) return 0;
      if (int32_t(intptr_t(a)) == kGuiFileAccept) {
        Accept(w, r);
        return 0;
      }
      if (int32_t(intptr_t(a)) == kGuiFileCancel) {
        r->result = 0;
        r->path[0] = 0;
        Close(w);
        return 0;
      }
      return previous ? previous(w, message, a, b) : 0;
    case kGuiDestroying:
      FreePatterns(s);
      return previous ? previous(w, message, a, b) : 0;
    case kGuiDestroyed: {
      FreePatterns(s);
      delete s;
      w->user[kState] = 0;
      if (activeDialog == w) activeDialog = nullptr;
      return previous ? previous(w, message, a, b) : 0;
    }
    default:
      return previous ? previous(w, message, a, b) : 0;
  }
}

int GuiRunFileDialog(GuiWindow* parent, GuiFileRequest* request) {
  if (!request || !GuiSession.open) return 0;
  bool load = (request->flags & kGuiFileLoad) != 0;
  GuiWindow* panel = GuiCreateDialogPanel(500, 400, nullptr, parent ? parent : GuiGetRootWindow(), GuiDialogPanelProc, -1, 0);
  if (!panel) return 0;
  auto* state = new (std::nothrow) DialogState;
  if (!state) {
    GuiDestroyWindow(panel);
    return 0;
  }
  auto rect = [](int32_t l, int32_t t, int32_t r, int32_t b) { return GuiRect{l, t, r, b}; };
  GuiRect r;
  r = rect(40, 40, 460, 56);
  GuiCreateStudBar(panel, &r, load ? "load mission" : "save mission", -1);
  r = rect(0, 50, 500, 70);
  GuiCreateStudBar(panel, &r, std::string(49, '_').c_str(), -1);
  r = rect(40, 76, 220, 96);
  GuiCreateStudBar(panel, &r, "folder", -1);
  r = rect(280, 76, 460, 96);
  GuiCreateStudBar(panel, &r, "file", -1);
  r = rect(40, 124, 220, 324);
  GuiCreateListBox(panel, &r, kGuiFileFolders, kGuiListSortNoCase);
  r = rect(280, 124, 460, 324);
  GuiCreateListBox(panel, &r, kGuiFileFiles, kGuiListSortNoCase);
  r = rect(40, 330, 220, 352);
  GuiCreateTextEdit(panel, &r, "EDITCTRL.BMP", kGuiFileFolder, 0xB1000);
  r = rect(280, 330, 460, 352);
  GuiCreateTextEdit(panel, &r, "EDITCTRL.BMP", kGuiFileName, load ? 0x31000 : 0x11000);
  const char* captions[2] = {load ? "LOAD" : "SAVE", "CANCEL"};
  const char* looks[2] = {"ButBlk.bmp", "ButRed.bmp"};
  for (int i = 0; i < 2; ++i) {
    r = rect(230, 200 + 60 * i, 270, 250 + 60 * i);
    GuiPushButton* button = GuiCreateBitmapButton(panel, &r, kGuiFileAccept + i, 0x4002, captions[i], looks[i]);
    if (!button) continue;
    button->hotKeyScan = i == 0 ? 28 : 1;
    button->hotKeyModifiers = 0;
    GuiSetColors(button, kButtonColours);
  }
  // The drop-downs last, so that their pop-ups open over the lists.
  r = rect(40, 98, 215, 122);
  GuiCreateDropDown(panel, &r, kGuiFileDrives, kGuiListSortExact);
  r = rect(280, 98, 455, 122);
  GuiCreateDropDown(panel, &r, kGuiFileFilters, kGuiListSortExact);
  panel->user[kPanelPrevious] = reinterpret_cast<uintptr_t>(GuiSetHandler(panel, GuiFileDialogProc));
  panel->user[kRequest] = reinterpret_cast<uintptr_t>(request);
  panel->user[kState] = reinterpret_cast<uintptr_t>(state);
  activeDialog = panel;

  FillFilters(panel, request, state);
  std::string folder;
  if (request->flags & kGuiFileUseFolder) {
    std::string given(request->initialFolder, strnlen(request->initialFolder, sizeof request->initialFolder));
    folder = EnterableFolder(given);
    if (folder.empty()) folder = given;
  } else {
    folder = EnterableFolder(FilesExeFolder());
  }
  if (GuiWindow* field = Control(panel, kGuiFileFolder)) GuiSetText(field, folder.c_str());
  FillDrives(panel, request);
  state->ready = true;
  SetNameFromFilter(panel);
  Refresh(panel);
  return GuiRunModal(panel);
}
