// The chat area on a headless GUI session: its two lines laid out in the window, the history
// shown in the output area, the input cleared when a line is entered, and the history freed
// with the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/mem.h"
#include "app/res.h"

#include "gui/gui_fixture.h"
#include "multi/chat.h"

namespace {

// A GUI session of its own on the data kit's GUI data, all of it undone after the suite, so
// that the world tests of this program find the memory pools as a fresh process has them.
class ChatWindow : public ::testing::Test {
 protected:
  static std::filesystem::path& Root() {
    static std::filesystem::path root;
    return root;
  }
  static std::filesystem::path& Old() {
    static std::filesystem::path old;
    return old;
  }
  static void SetUpTestSuite() {
    Old() = std::filesystem::current_path();
    Root() = testsupport::UniqueTempDir("chat");
    datakit::GuiDataMount(Root());
    std::string error;
    if (!datakit::GuiDisplayOpen(&error)) ADD_FAILURE() << error;
    GuiInit();
  }
  static void TearDownTestSuite() {
    GuiBitmapCacheClear();
    GuiUnloadFonts();
    GuiShutdown();
    datakit::GuiDisplayClose();
    ResShutdown();
    MemShutdown();
    std::filesystem::current_path(Old());
    std::error_code ec;
    std::filesystem::remove_all(Root(), ec);
  }
  void SetUp() override {
    GuiFlushInputEvents();
    ASSERT_EQ(GuiOpenSession(guitest::Recorder, 0), 1);
    root = GuiGetRootWindow();
    ASSERT_NE(root, nullptr);
    GuiRunFrame();
  }
  void TearDown() override { GuiCloseSession(); }
  GuiWindow* Make(GuiWindow* parent, GuiRect r, int32_t id) {
    return GuiCreateWindow(parent, &r, guitest::Recorder, id, 0, nullptr, 1);
  }
  GuiWindow* root = nullptr;
};

GuiWindow* Child(GuiWindow* w, int32_t id) {
  for (uint32_t i = 0; i < w->childCount; ++i)
    if (w->children[i]->id == id) return w->children[i];
  return nullptr;
}

}  // namespace

TEST_F(ChatWindow, ShowsTheLastFiveLinesAboveItsInput) {
  // A parent away from the screen's origin: the layout is the chat window's own.
  GuiWindow* panel = Make(root, GuiRect{100, 150, 600, 550}, 7);
  GuiRect at{20, 200, 420, 330};
  GuiWindow* chat = ChatWindowCreate(panel, &at);
  ASSERT_NE(chat, nullptr);
  GuiWindow* input = Child(chat, 1);
  GuiWindow* output = Child(chat, 2);
  ASSERT_NE(input, nullptr);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(chat->rect.top, 350);
  EXPECT_LE(input->rect.bottom, chat->rect.bottom);
  EXPECT_GE(output->rect.top, chat->rect.top);
  EXPECT_EQ(output->rect.bottom, input->rect.top);
  EXPECT_GT(output->rect.Height(), 2 * GuiGetFontHeight(1)) << "room for the history";

  for (int i = 1; i <= 6; ++i) ChatWindowAddLine(chat, ("Able: line " + std::to_string(i)).c_str());
  ASSERT_NE(output->text, nullptr);
  EXPECT_STREQ(output->text, "Able: line 2\nAble: line 3\nAble: line 4\nAble: line 5\nAble: line 6\n");
  ChatWindowAddLine(chat, std::string(100, 'x').c_str());
  EXPECT_NE(std::string(output->text).find(std::string(80, 'x') + "\n"), std::string::npos);
  EXPECT_EQ(std::string(output->text).find(std::string(81, 'x')), std::string::npos);

  // An entered line (sent to nobody here: no network session) clears the input; an empty
  // one too, and the history stays as it was.
  std::string shown = output->text;
  GuiSetText(input, "hello");
  GuiSendMessage(chat, kGuiEditFinished, 0, 1);
  EXPECT_TRUE(!input->text || !input->text[0]);
  GuiSendMessage(chat, kGuiEditFinished, 0, 1);
  EXPECT_TRUE(!input->text || !input->text[0]);
  EXPECT_EQ(shown, output->text);

  // The history goes with the window.
  GuiDestroyWindow(chat);
  GuiRunFrame();
}
