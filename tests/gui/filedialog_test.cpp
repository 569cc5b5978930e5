// The file dialog on a temporary tree, driven through its modal loop by a script of steps that
// each wait for the window they act on.
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "platform/files.h"

using namespace guitest;
namespace fs = std::filesystem;

namespace {

using Step = std::function<bool(GuiWindow* panel)>;
// The script that stands in for the user. `next` is the index of the step to try, and `passes`
// counts hook calls over the whole script, not per step.
struct Script {
  std::vector<Step> steps;
  size_t next = 0;
  int passes = 0;
};
// Global because the modal loop calls Hook as a plain function, which has no other way to reach
// the running test's steps.
Script script;

// Runs at most one step per pass of the modal loop. A step that returns false is tried again on
// the next pass, so a step can wait for its window without blocking the loop.
void Hook(GuiWindow* panel) {
  // A step whose window never comes would keep the modal loop running for ever. After 3000 passes
  // the test fails and the panel is destroyed. The count is not reset, so a dialog beneath a
  // destroyed box would go the same way on its next pass.
  if (++script.passes > 3000) {
    ADD_FAILURE() << "the script stopped at step " << script.next;
    GuiDestroyWindow(panel);
    return;
  }
  if (script.next < script.steps.size() && script.steps[script.next](panel)) ++script.next;
}

// Looks through direct children only and returns the first match. A null window gives null,
// because the loop tests `w` before it reads the child count.
GuiWindow* Child(GuiWindow* w, int32_t id) {
  for (uint32_t i = 0; w && i < w->childCount; ++i)
    if (w->children[i]->id == id) return w->children[i];
  return nullptr;
}
// A missing window and a missing text both read as "", so a wrong child id shows up as a failed
// comparison and not as a crash.
std::string TextOf(GuiWindow* w) { return w && w->text ? w->text : ""; }
// Reads the list through its messages, as a caller would: the index goes in the first parameter
// and the address of `item` in the second, for the list to fill.
std::vector<std::string> Items(GuiWindow* list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < GuiSendMessage(list, kGuiListCount, 0, 0); ++i) {
    GuiListItem item{};
    GuiSendMessage(list, kGuiListGetItem, GuiParam(intptr_t(i)), reinterpret_cast<GuiParam>(&item));
    out.push_back(item.text);
  }
  return out;
}
// The text of the message box's label (its only child without an id of a button).
std::string BoxText(GuiWindow* box) {
  for (uint32_t i = 0; i < box->childCount; ++i)
    if (box->children[i]->id == 0 && box->children[i]->text) return box->children[i]->text;
  return "";
}

// Steps.
Step OnDialog(std::function<void(GuiWindow*)> act) {
  // Returns false while another panel, such as a message box, runs the loop, so the script waits
  // until the dialog itself is back. `act` is copied into the step, but what it captures by
  // reference must outlive Run.
  return [act](GuiWindow* panel) {
    if (panel != GuiFileDialogPanel()) return false;
    act(panel);
    return true;
  };
}
// Waits for a message box, stores its text if `seen` is not null, then answers it with a key. Key
// only queues a press and a release, so the box is still open when the step returns.
Step OnBox(std::string* seen, uint32_t answerKey) {
  return [seen, answerKey](GuiWindow* panel) {
    if (panel != GuiMessageBoxPanel()) return false;
    if (seen) *seen = BoxText(panel);
    Key(answerKey);
    return true;
  };
}

class FileDialogTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The tests compare the dialog's folder text with `tree` character by character, so links in
    // the temporary path are resolved first.
    tree = fs::canonical(testsupport::UniqueTempDir("filedialog"));
    fs::create_directories(tree / "sub");
    for (const char* name : {"a.mis", "b.MIS", "notes.txt", "sub/c.mis"}) datakit::WriteFile(tree / name, "x", 1);
    // A name left over from an earlier test would appear in the name field in place of the
    // filter's pattern.
    GuiFileDialogLastName[0] = 0;
    // Also drops the previous test's steps, whose captured references point to locals that no
    // longer exist.
    script = Script{};
    GuiModalPassHook = Hook;
    before = fs::current_path();
  }
  void TearDown() override {
    EXPECT_EQ(fs::current_path(), before) << "the dialog leaves the current directory alone";
    EXPECT_EQ(GuiFileDialogPanel(), nullptr);
    GuiFileDialogLastName[0] = 0;
    std::error_code ec;
    // Only one test creates ro.mis, and elsewhere this result is ignored. The flag is cleared
    // before the removal because some systems refuse to delete a read-only file.
    FilesSetReadOnly((tree / "ro.mis").string().c_str(), false);
    fs::remove_all(tree, ec);
    GuiTest::TearDown();
  }
  // Without kGuiFileLoad in `flags` the request is a save. The filter is a list of name and
  // pattern pairs separated by commas, and a null filter leaves its flag unset.
  GuiFileRequest Request(uint32_t flags, const fs::path& folder, const char* filter = "Mission Files,*.MIS") {
    GuiFileRequest r{};
    r.flags = flags | kGuiFileUseFolder | (filter ? kGuiFileUseFilter : 0u);
    std::snprintf(r.initialFolder, sizeof r.initialFolder, "%s", folder.string().c_str());
    if (filter) std::snprintf(r.filter, sizeof r.filter, "%s", filter);
    return r;
  }
  // Blocks until the dialog closes, while Hook plays the steps from inside its loop. A dialog that
  // closes too early leaves `next` short of the step count, which the check reports.
  int Run(GuiFileRequest* r) {
    int answer = GuiRunFileDialog(nullptr, r);
    EXPECT_EQ(script.next, script.steps.size()) << "not every step ran";
    return answer;
  }
  fs::path tree, before;
};

TEST_F(FileDialogTest, LoadRefusesAMissingNameThenLoadsAnExistingOne) {
  GuiFileRequest r = Request(kGuiFileLoad, tree, "Mission Files,*.MIS,Broken,,All Files,*.*");
  std::string seen;
  script.steps = {
      OnDialog([&](GuiWindow* d) {
        // "Broken" has no pattern: skipped. The lists: case-blind pattern, folders with "..".
        EXPECT_EQ(Items(Child(d, kGuiFileFilters)), (std::vector<std::string>{"All Files(*.*)", "Mission Files(*.MIS)"}));
        // The list is sorted: item 0, which is selected, is "All Files".
        EXPECT_EQ(Items(Child(d, kGuiFileFiles)), (std::vector<std::string>{"a.mis", "b.MIS", "notes.txt"}));
        EXPECT_EQ(Items(Child(d, kGuiFileFolders)), (std::vector<std::string>{"..", "sub"}));
        EXPECT_EQ(TextOf(Child(d, kGuiFileFolder)), tree.string());
        EXPECT_EQ(TextOf(Child(d, kGuiFileName)), "*.*");
        EXPECT_EQ(Items(Child(d, kGuiFileDrives)).front(), "/");
        EXPECT_EQ(GuiSendMessage(Child(d, kGuiFileDrives), kGuiListGetSelection, 0, 0), 0);
        GuiSetText(Child(d, kGuiFileName), "missing.mis");
        Key(28);
      }),
      OnBox(&seen, 28),
      OnDialog([&](GuiWindow* d) {
        EXPECT_EQ(seen, (tree / "missing.mis").string() + " does not exist !");
        // The refusal left the result at 0 and the dialog open, so the same run can go on to a
        // name that exists.
        EXPECT_EQ(r.result, 0);
        // The missions filter: its pattern in the field, matched without case.
        GuiSendMessage(Child(d, kGuiFileFilters), kGuiListSelect, 1, 0);
        // The selection takes effect within the send, so field and list can be read straight away,
        // without another pass.
        EXPECT_EQ(TextOf(Child(d, kGuiFileName)), "*.MIS");
        EXPECT_EQ(Items(Child(d, kGuiFileFiles)), (std::vector<std::string>{"a.mis", "b.MIS"}));
        GuiSetText(Child(d, kGuiFileName), "a.mis");
        Key(28);
      }),
  };
  EXPECT_EQ(Run(&r), 1);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(std::string(r.path), (tree / "a.mis").string());
  EXPECT_STREQ(GuiFileDialogLastName, "a.mis");
}

// No step follows the box, so Run coming back with every step done shows that "No" closes the
// dialog and does not return to it.
TEST_F(FileDialogTest, SaveOverAnExistingFileAnsweredNoClosesWithNothing) {
  GuiFileRequest r = Request(0, tree);
  std::string seen;
  script.steps = {
      OnDialog([&](GuiWindow* d) {
        GuiSetText(Child(d, kGuiFileName), "a.mis");
        Key(28);
      }),
      OnBox(&seen, 1),  // Esc: "No"
  };
  Run(&r);
  EXPECT_EQ(seen, (tree / "a.mis").string() + " already exists! Replace existing file?");
  EXPECT_EQ(r.result, 0);
  EXPECT_STREQ(GuiFileDialogLastName, "a.mis") << "a declined save still remembers the name";
}

TEST_F(FileDialogTest, SaveOverAReadOnlyFileAnsweredYesTwice) {
  std::string ro = (tree / "ro.mis").string();
  datakit::WriteFile(ro, "x", 1);
  ASSERT_TRUE(FilesSetReadOnly(ro.c_str(), true));
  // Makes sure the flag really took hold, otherwise the final check that it is gone would prove
  // nothing.
  ASSERT_TRUE(FilesStat(ro.c_str()).readOnly);
  GuiFileRequest r = Request(0, tree);
  std::string first, second;
  script.steps = {
      OnDialog([&](GuiWindow* d) {
        GuiSetText(Child(d, kGuiFileName), "ro.mis");
        Key(28);
      }),
      OnBox(&first, 28),
      OnBox(&second, 28),
  };
  Run(&r);
  EXPECT_EQ(second, ro + " is write protected! Proceed?");
  EXPECT_EQ(r.result, 1);
  // The second "yes" made the dialog clear the read-only flag.
  EXPECT_FALSE(FilesStat(ro.c_str()).readOnly);
}

TEST_F(FileDialogTest, FoldersPatternsAndTheRememberedName) {
  std::snprintf(GuiFileDialogLastName, sizeof GuiFileDialogLastName, "%s", "kept.mis");
  GuiFileRequest r = Request(0, tree / "sub");
  script.steps = {
      OnDialog([&](GuiWindow* d) {
        EXPECT_EQ(TextOf(Child(d, kGuiFileName)), "kept.mis") << "the remembered name, whatever the filter";
        EXPECT_EQ(Items(Child(d, kGuiFileFiles)), (std::vector<std::string>{"c.mis"}));
        GuiWindow* folders = Child(d, kGuiFileFolders);
        // A failed ASSERT leaves only this lambda. OnDialog still returns true, so the script
        // moves on to the steps that cancel the dialog.
        ASSERT_EQ(Items(folders).front(), "..");
        GuiSendMessage(folders, kGuiListSelect, 0, 0);
        EXPECT_EQ(TextOf(Child(d, kGuiFileFolder)), tree.string()) << "'..' resolves to the parent";
        EXPECT_EQ(Items(Child(d, kGuiFileFiles)), (std::vector<std::string>{"a.mis", "b.MIS"}));
        // A pattern typed and Enter: the field keeps it and the lists follow it.
        GuiWindow* name = Child(d, kGuiFileName);
        // Clicks six pixels inside the right edge at mid-height, to give the field the focus with
        // the caret behind its text.
        Click(name->rect.right - 6, (name->rect.top + name->rect.bottom) / 2);
        // Ten presses are more than the eight characters of "kept.mis", so the field is empty
        // before the new pattern is typed.
        for (int i = 0; i < 10; ++i) Key(0x0E);
        Key(0x09, 0x100);  // Shift 8: '*'
        for (uint32_t scan : {0x34u, 0x14u, 0x2Du, 0x14u}) Key(scan);  // ".txt"
        Key(28);
      }),
      OnDialog([](GuiWindow*) {}),  // one pass for the keys
      OnDialog([&](GuiWindow* d) {
        EXPECT_EQ(Items(Child(d, kGuiFileFiles)), (std::vector<std::string>{"notes.txt"}));
        Key(1);  // Esc: cancel
      }),
  };
  Run(&r);
  EXPECT_EQ(r.result, 0);
  EXPECT_STREQ(r.path, "");
}

TEST_F(FileDialogTest, ANameThatMakesThePathTooLongIsRefused) {
  GuiFileRequest r = Request(0, tree);
  std::string seen;
  // Together with the separator this makes a path of 301 characters: a tree path of 40 gets a name
  // of 260. The tree path must be shorter than 300, or the unsigned subtraction wraps.
  std::string name(300 - tree.string().size(), 'n');
  script.steps = {
      OnDialog([&](GuiWindow* d) {
        GuiSetText(Child(d, kGuiFileName), name.c_str());
        Key(28);
      }),
      OnBox(&seen, 28),
      OnDialog([&](GuiWindow* d) {
        EXPECT_EQ(r.result, 0);
        EXPECT_STREQ(r.path, "");
        GuiSetText(Child(d, kGuiFileName), "what?.mis");
        Key(28);
      }),
      OnBox(&seen, 28),
      OnDialog([&](GuiWindow*) { Key(1); }),
  };
  Run(&r);
  // Both boxes write to `seen`, so this compares the text of the second one, for the name with
  // "?".
  EXPECT_EQ(seen, (tree / "what?.mis").string() + " is not a valid filename !");
  EXPECT_EQ(r.result, 0);
}

TEST_F(FileDialogTest, ASaveNameThatLeavesTheFolderIsRefusedAndTheDialogStaysOpen) {
  // Typed into the save box, each of these named a file outside the folder shown (or, with a
  // leading "/", failed later as "could not be saved").
  const char* const names[] = {"../x.mis", "../../../../x.mis", "/x.mis", "sub/x.mis", "..\\x.mis", ".."};
  GuiFileRequest r = Request(0, tree / "sub");
  // Sized before the steps are built, because they keep the addresses of its elements and growth
  // would move them.
  std::vector<std::string> seen(std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) {
    // `i` is captured by value, since the loop has ended by the time the step runs.
    script.steps.push_back(OnDialog([&r, &names, i](GuiWindow* d) {
      // Planted so that the 0 seen after the box can only come from the dialog writing it.
      r.result = 1;
      GuiSetText(Child(d, kGuiFileName), names[i]);
      Key(28);
    }));
    script.steps.push_back(OnBox(&seen[i], 28));
    script.steps.push_back(OnDialog([&r, &names, i](GuiWindow*) {
      EXPECT_EQ(r.result, 0) << names[i];
    }));
  }
  script.steps.push_back(OnDialog([](GuiWindow*) { Key(1); }));
  Run(&r);
  // The expected text is joined as strings. The path operator would let "/x.mis" replace the
  // folder instead of following it.
  for (size_t i = 0; i < std::size(names); ++i)
    EXPECT_EQ(seen[i], (tree / "sub").string() + "/" + names[i] + " is not a valid filename !");
  EXPECT_EQ(r.result, 0);
  EXPECT_STREQ(GuiFileDialogLastName, "") << "a refused name is not remembered";
}

}  // namespace

namespace {

// The data kit's two pages print exactly what their owners saw.
TEST_F(GuiTest, GalleryListsAndFileDialogPagesPrintTheirNotes) {
  fs::path out = testsupport::UniqueTempDir("gui-pages");
  std::string error;
  testing::internal::CaptureStdout();
  bool lists = datakit::GuiListsPage(out / "lists.bmp", &error);
  std::string listNotes = testing::internal::GetCapturedStdout();
  // Checked after the capture has ended, because an early return during it would leave standard
  // output captured.
  ASSERT_TRUE(lists) << error;
  EXPECT_EQ(listNotes,
            "note lists 11 3 1\nnote lists 11 15 1\nnote lists 11 -1 1\nnote lists 11 2 2 gamma\n"
            "note lists 50 12 1\nnote lists 50 12 1\n");
  // Gives the second page a fresh session. TearDown closes this one in place of the fixture's own.
  GuiCloseSession();
  ASSERT_EQ(GuiOpenSession(Recorder, 0), 1);
  testing::internal::CaptureStdout();
  bool dialog = datakit::GuiFileDialogPage(out / "filedialog.bmp", &error);
  std::string dialogNotes = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(dialog) << error;
  EXPECT_EQ(dialogNotes,
            "note filedialog files a.mis b.mis\nnote filedialog load 1 b.mis cwd same\n"
            "note filedialog save 0 cwd same\nnote filedialog save 1 new.mis cwd same\n");
  EXPECT_TRUE(fs::exists(out / "lists.bmp"));
  EXPECT_TRUE(fs::exists(out / "filedialog.bmp"));
  GuiFileDialogLastName[0] = 0;
  std::error_code ec;
  fs::remove_all(out, ec);
  // A relative path, so this removes a folder under the current directory, not one inside `out`.
  fs::remove_all("missions", ec);
}

}  // namespace
