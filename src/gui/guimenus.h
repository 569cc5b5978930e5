// Menus (a menu bar with its drop-downs, cascade, check and separator items) and the image
// view (a zoomable, scrollable part of a large picture).
#pragma once

#include <cstdint>
#include <vector>

#include "gui/gui.h"
#include "gui/guicontrols.h"

// ---- Menus -------------------------------------------------------------------------------------

constexpr uint32_t kGuiMenuBarStyle = 0x1000000;   // on a menu: a horizontal bar
constexpr uint32_t kGuiCascadeStyle = 0x2000000;   // on an item: a cascade item
constexpr uint32_t kGuiMenuCheckFlag = 0x100000;   // on a descriptor: a check item
constexpr int kGuiMenuMaxColumns = 20;
constexpr int kGuiMenuMaxColumnHeight = 560;

struct GuiMenuItemDesc {
  const char* text;            // null or empty: a separator
  int32_t id;                  // command id; for a cascade also its sub-menu's id
  uint32_t flags;              // window style bits; 0x100000 a check item
  GuiMenuItemDesc* subItems;   // non-null: a cascade item
  int32_t subCount;
  const char* itemImage;       // null: the default of the kind
  const char* boxImage;        // the sub-menu's bitmap (null: "menuBox.bmp")
};

struct GuiMenu : GuiWindow {
  std::vector<GuiWindow*>* items = nullptr;  // in order; also the menu's children
};

struct GuiCascadeItem : GuiBitmapControl {
  GuiMenu* subMenu = nullptr;
};

extern const GuiWindowClass GuiMenuOps, GuiCascadeItemOps, GuiMenuSeparatorOps;
extern const uint32_t GuiMenuItemColours[5];

GuiMenu* GuiConstructMenu(GuiMenu* self, GuiWindow* parent, const GuiRect* rect, GuiMenuItemDesc* items,
                          int32_t count, int32_t id, uint32_t style, const char* text, const char* boxImage,
                          uint32_t font, GuiHandler handler);
// Allocates from the general pool and constructs; null without memory.
GuiMenu* GuiCreateMenu(GuiWindow* parent, const GuiRect* rect, GuiMenuItemDesc* items, int32_t count, int32_t id,
                       uint32_t style, const char* text, const char* boxImage, uint32_t font, GuiHandler handler);
GuiCascadeItem* GuiConstructCascadeItem(GuiCascadeItem* self, GuiMenu* parent, const GuiRect* rect,
                                        GuiMenuItemDesc* desc, uint32_t font, GuiHandler handler);
int32_t GuiInsertMenuItem(GuiMenu* menu, GuiWindow* item, int32_t position);
int32_t GuiRemoveAllMenuItems(GuiMenu* menu);
GuiMenu* GuiFindSubMenu(GuiMenu* menu, int32_t id);
bool GuiIsMenu(const GuiWindow* window);
int32_t GuiMenuProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t GuiCascadeItemProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t GuiMenuSeparatorProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);

// ---- Image view ----------------------------------------------------------------------------------

constexpr uint32_t kGuiImageViewCopy = 0x10000;
constexpr uint32_t kGuiImageViewSurface = 0x8;
constexpr uint32_t kGuiImageViewAspect = 0x20000;

struct GuiImageView;
// Class operations with the update in the fourth slot (derived views replace it).
struct GuiImageViewClass {
  GuiWindowClass base;
  int32_t (*update)(GuiImageView* view);
};

struct GuiImageView : GuiWindow {
  GuiRect drawn{};
  int32_t imageWidth = 0, imageHeight = 0;
  int32_t zoom = 0;
  GuiRect home{};
  GuiRect scroll{};
  GuiBitmap* copy = nullptr;
};

extern const GuiImageViewClass GuiImageViewOps;
// What the updates of every view drew into their copies, for tests and benchmarks.
struct GuiImageViewCounters {
  uint32_t strips = 0, fullCopies = 0;
};
extern GuiImageViewCounters GuiImageViewStats;

void GuiConstructImageView(GuiImageView* self, GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style,
                           const char* bitmapName);
GuiImageView* GuiCreateImageView(GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style,
                                 const char* bitmapName);
void GuiDestructImageView(GuiImageView* view);
int32_t GuiSetImageViewZoom(GuiImageView* view, int32_t level, int relative);
int32_t GuiImageViewUpdate(GuiImageView* view);
int32_t GuiImageViewProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
