#include <gtest/gtest.h>

#include <QListWidget>
#include <QStringList>
#include <QWidget>

#include "MainFormFixture.h"
#include "app/Startup.h"
#include "cards/CteckaPN512Unit.h"
#include "gatel/Gatel2015Unit.h"
#include "gatel/GatelUnit.h"
#include "readers/CteckaBTUnit.h"
#include "readers/CteckaQuiboUnit.h"
#include "readers/CteckaRFIDUnit.h"
#include "readers/HalvoUnit.h"
#include "readers/RozhraniCteckyUnit.h"

namespace {

TSeznamZarizeni Unit(std::int32_t id, std::int32_t typ, std::string popis,
                     std::string nazev = {}) {
  TSeznamZarizeni e;
  e.ID = id;
  e.Typ = typ;
  e.Popis = std::move(popis);
  e.Nazev = std::move(nazev);
  return e;
}

class MainFilesTest : public MainFormTest {
 protected:
  ProgramWindows CreateWindows() {
    AudioLibraryName = kMissingAudioLibrary;
    dialogs.AnswerNext(platform::ModalResult::mrIgnore);
    ProgramWindows windows = CreateProgramWindows(QStringList{QStringLiteral("GatelReader")});
    dialogs.Clear();
    return windows;
  }

  static QStringList Lines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }
};

// ---- The list helpers --------------------------------------------------------------------

TEST_F(MainFilesTest, RefreshShowsOneLinePerEntryAndDropsTheSelection) {
  TMainForm& main = CreateForm();
  UnitList = {Unit(12, 50, "Vchod"), Unit(3, 50, "Brána", "00:1A:7D:DA:71:13"), Unit(7, 55, "")};
  main.RefreshUnitList();
  EXPECT_EQ(Lines(main.Vypis),
            (QStringList{"12 Vchod", "00:1A:7D:DA:71:13 Brána", "7 "}));
  main.Vypis->setCurrentRow(1);

  UnitList.erase(UnitList.begin());
  main.RefreshUnitList();
  EXPECT_EQ(Lines(main.Vypis), (QStringList{"00:1A:7D:DA:71:13 Brána", "7 "}));
  EXPECT_EQ(main.Vypis->currentRow(), -1);

  UnitList.clear();
  main.RefreshUnitList();
  EXPECT_EQ(main.Vypis->count(), 0);
}

TEST_F(MainFilesTest, CloseEditorFormsHidesTheEightEditorsAndNothingElse) {
  const ProgramWindows windows = CreateWindows();
  const std::vector<QWidget*> editors = {GatelForm,       Gatel2015Form,   RozhraniCteckyForm,
                                         CteckaPN512Form, CteckaBTForm,    CteckaQuiboForm,
                                         CteckaRFIDForm,  HalvoForm};
  for (QWidget* editor : editors) {
    ASSERT_NE(editor, nullptr);
    editor->show();
  }
  windows.mainForm->show();

  CloseEditorForms();

  for (QWidget* editor : editors) EXPECT_FALSE(editor->isVisible()) << editor->objectName().toStdString();
  EXPECT_TRUE(windows.mainForm->isVisible());
  CloseEditorForms();  // already hidden: nothing changes
}

}  // namespace
