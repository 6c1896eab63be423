/*
 * Tests the file-choosing helpers by installing a dialogs object that records what was asked and
 * answers as told. ChooseFile must pick the open or save dialog by mode and pass on title, filter
 * and default extension, with filter item 1 and no file name. On cancel it must leave the caller's
 * path and filter item alone. SaveExtension gives the extension a save adds to a bare name, taken
 * from the chosen filter item. WithDefaultExt adds that extension only to a name with no dot in
 * its last component.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Dialogs.h"

namespace {

using platform::FileDialogMode;
using platform::FileDialogOptions;

// Records which dialog was asked for and with what; answers with `answer`
// and the filter item `item`.
class RecordingDialogs : public platform::Dialogs {
 public:
  // Installs itself as the global dialogs for its lifetime and uninstalls itself in the
  // destructor, so each instance must live only as long as the test that uses it.
  RecordingDialogs() { platform::SetDialogs(this); }
  ~RecordingDialogs() override { platform::SetDialogs(nullptr); }

  // An empty answer makes the dialog act as cancelled.
  std::optional<std::string> answer;
  int item = 1;
  std::string asked;  // "open" or "save"
  FileDialogOptions options;

  platform::ModalResult MessageBox(const std::string&, platform::MsgKind, platform::MsgButtons,
                                   const std::string&) override {
    ADD_FAILURE() << "unexpected message box";
    return platform::ModalResult::mrNone;
  }
  bool InputBox(const std::string&, const std::string&, std::string&) override {
    ADD_FAILURE() << "unexpected input box";
    return false;
  }
  bool OpenFile(const FileDialogOptions& o, std::string& path, int* chosenFilter) override {
    return Answer("open", o, path, chosenFilter);
  }
  bool SaveFile(const FileDialogOptions& o, std::string& path, int* chosenFilter) override {
    return Answer("save", o, path, chosenFilter);
  }

 private:
  bool Answer(const char* kind, const FileDialogOptions& o, std::string& path, int* chosenFilter) {
    asked = kind;
    options = o;
    // On cancel neither the path nor the filter item is written, which the cancel test relies on.
    if (!answer) return false;
    path = *answer;
    // The filter item is written only when the caller passes somewhere to put it.
    if (chosenFilter) *chosenFilter = item;
    return true;
  }
};

TEST(ChooseFile, SetsUpTheDialogOfItsModeAndGivesTheChosenFile) {
  struct Case {
    FileDialogMode mode;
    const char* title;
    const char* filter;
    const char* ext;
    const char* asked;
  };
  const Case cases[] = {
      {FileDialogMode::Open, "Načíst šifrovací tabulku", "Šifrovací tabulka|*.CodeTable",
       "CodeTable", "open"},
      {FileDialogMode::Save, "Uložit melodii", "Melodie|*.mel", "mel", "save"},
      {FileDialogMode::Save, "", "Text|*.txt|Vše|*.*", "txt", "save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // A fresh recorder on each pass keeps one case's recorded request out of the next.
    RecordingDialogs dialogs;
    dialogs.answer = "/tmp/soubor";
    std::string path;
    EXPECT_TRUE(platform::ChooseFile(c.mode, c.title, c.filter, c.ext, path));
    EXPECT_EQ(path, "/tmp/soubor");
    EXPECT_EQ(dialogs.asked, c.asked);
    EXPECT_EQ(dialogs.options.title, c.title);
    EXPECT_EQ(dialogs.options.filter, c.filter);
    EXPECT_EQ(dialogs.options.defaultExt, c.ext);
    EXPECT_EQ(dialogs.options.filterIndex, 1);
    EXPECT_EQ(dialogs.options.fileName, "");
  }
}

TEST(ChooseFile, ACancelledDialogLeavesThePathAndTheFilterItem) {
  RecordingDialogs dialogs;
  std::string path = "předtím";
  int item = 7;
  // No answer is set, so the dialog cancels.
  EXPECT_FALSE(platform::ChooseFile(FileDialogMode::Open, {}, "A|*.a", "a", path, &item));
  EXPECT_EQ(path, "předtím");
  EXPECT_EQ(item, 7);
}

TEST(ChooseFile, GivesTheFilterItemTheUserChose) {
  RecordingDialogs dialogs;
  dialogs.answer = "seznam.csv";
  dialogs.item = 2;
  std::string path;
  int item = 1;
  EXPECT_TRUE(
      platform::ChooseFile(FileDialogMode::Save, {}, "Seznam|*.seznam|CSV|*.csv", "", path, &item));
  EXPECT_EQ(item, 2);
}

// The extension a save dialog gives a name typed without one: the chosen
// item's own, or the default where the item names no one extension.
TEST(SaveExtension, IsTheChosenItemsOwnOrElseTheDefault) {
  const std::string filter =
      "Seznam jednotek|*.seznam|Seznam karet|*.csv|Vše|*.*|Obrázky|*.bmp;*.jpg|Bez vzoru||"
      "Text| *.txt |Kód|*.CodeTable|Cokoli|*";
  const struct {
    int item;
    const char* defaultExt;
    const char* ext;
  } cases[] = {
      {1, "seznam", "seznam"}, {2, "seznam", "csv"},          {3, "seznam", "seznam"},
      {4, "seznam", "seznam"}, {5, "seznam", "seznam"},       {6, "TXT", "TXT"},
      {6, "seznam", "txt"},    {7, "codetable", "codetable"}, {7, "", "CodeTable"},
      {8, "seznam", "seznam"}, {0, "seznam", "seznam"},       {9, "seznam", "seznam"},
  };
  // Items count from 1, and item 2 gives csv. Items that name no single extension give the
  // default, as do the out-of-range items 0 and 9. These are *.*, two patterns, an empty pattern
  // and a bare *. Item 6 trims spaces to txt but keeps the default TXT when the two match ignoring
  // case. Item 7 likewise keeps codetable, and with no default it gives the filter's own spelling.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.item) + " " + c.defaultExt);
    EXPECT_EQ(platform::SaveExtension(filter, c.item, c.defaultExt), c.ext);
  }
}

// As the save dialog adds it: to a file name with no dot at all.
TEST(WithDefaultExt, AddsTheExtensionOnlyWhenTheNameHasNone) {
  const struct {
    const char* path;
    const char* ext;
    const char* expected;
  } cases[] = {
      {"/home/u/seznam1", "seznam", "/home/u/seznam1.seznam"},
      {"/home/u/seznam1.txt", "seznam", "/home/u/seznam1.txt"},
      {"/home/u.v/seznam1", "seznam", "/home/u.v/seznam1.seznam"},
      {"/home/u/seznam1.", "seznam", "/home/u/seznam1."},
      {"/home/u/.skryty", "seznam", "/home/u/.skryty"},
      {"seznam1", "seznam", "seznam1.seznam"},
      {"/home/u/seznam1", "", "/home/u/seznam1"},
  };
  // Only the last path component counts, so the dot in u.v is ignored. A trailing dot or a leading
  // dot already counts as having an extension, and an empty extension adds nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(platform::WithDefaultExt(c.path, c.ext), c.expected) << "path: " << c.path;
  }
}

}  // namespace
