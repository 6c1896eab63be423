/*
 * Tests for SaveFormToIni, LoadFormFromIni and their single-control variants, run against
 * EditorWindow, a window whose tab widget holds two sheets with one of each stored kind of control
 * plus controls the walk must skip. Saving writes each sheet's direct children under a section
 * named by the sheet caption. Loading reads them back without firing radio toggled handlers, and
 * it leaves a control alone when its key is missing or its value unreadable. ScriptedDialogs
 * records every message box shown and supplies queued answers, so warnings about control types
 * with no storage rule can be checked. ExpectedFile is the byte-exact file the filled window
 * saves, and the load tests reuse it as input.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "editing/FormState.h"
#include "editing/FormValues.h"
#include "controls/RangeEdits.h"
#include "platform/IniFile.h"
#include "platform/PascalConv.h"
#include "support/FileFailures.h"
#include "support/ScriptedDialogs.h"

namespace {

using platform::ModalResult;
using platform::TIniFile;
using testing_support::ScriptedDialogs;

// An editor window in miniature: every kind of control on two tab sheets,
// plus controls that must not be stored.
struct EditorWindow {
  // Controls are created in the order ExpectedFile lists their keys, and the save walk writes them
  // in that child order. The sheets start without a parent and are reparented by addTab, so
  // `window` owns every widget through the Qt parent chain.
  EditorWindow() {
    tabs = new QTabWidget(&window);
    auto* basic = new QWidget;
    auto* actions = new QWidget;

    idEdit = Named(new QLineEdit(basic), "IDEdit");
    // This edit sits on a sheet and has a valid name, but the not-stored tag keeps it out of both
    // save and load.
    idEdit->setProperty("Tag", kTagNotStored);
    casEdit = Named(new TRangeEdit(basic), "CasEdit");
    casEdit->SetIsHex(true);
    ledCombo = Named(new QComboBox(basic), "DefaultLEDCB");
    // An editable combo is stored by its edit text, here "7". That text matches no item, so
    // loading leaves ComboItemIndex at -1.
    ledCombo->setEditable(true);
    ledCombo->addItems({"Zelená", "Červená"});
    modeCombo = Named(new QComboBox(basic), "RezimCB");
    // A non-editable combo is saved as the text of its current item ("Zapnuto" for index 1) and
    // loaded by matching that text back to an item.
    modeCombo->addItems({"Vypnuto", "Zapnuto"});
    globalCheck = Named(new QCheckBox("Globální karta", basic), "GlobalniKartaCB");
    Named(new QLabel("Popis", basic), "PopisLabel");
    // A group box without the ItemGroup property is not stored, and its children are not visited,
    // so ZmenitKlicCB never reaches the file.
    auto* parameters = Named(new QGroupBox("Parametry klíče", basic), "ParametryGroup");
    inGroupCheck = Named(new QCheckBox("Změnit klíč", parameters), "ZmenitKlicCB");
    keyType = Named(new QGroupBox("Typ", basic), "CardKeyType");
    // With ItemGroup "radio", the box is one key holding the index of the checked button: HexRB
    // checked gives CardKeyType=1.
    keyType->setProperty("ItemGroup", "radio");
    keyTypeItems = {Named(new QRadioButton("Text", keyType), "TextRB"),
                    Named(new QRadioButton("Hex", keyType), "HexRB")};
    keyTypeItems[0]->setChecked(true);
    for (QRadioButton* item : keyTypeItems) {
      // Counts toggled signals. Loading must set the checked button with these handlers silent, so
      // the load tests expect the count to stay 0.
      QObject::connect(item, &QRadioButton::toggled, [this] { ++keyTypeHandlerRuns; });
    }

    volume = Named(new QSpinBox(actions), "HlasitostSE");
    memo = Named(new QPlainTextEdit(actions), "CardKeyMemo");
    timerParams = Named(new QGroupBox("Parametry", actions), "ParamCasovaceACG");
    // With ItemGroup "check", the box is one key holding a bit mask with bit i for item i: items 0
    // and 2 checked give 1 + 4 = 5.
    timerParams->setProperty("ItemGroup", "check");
    for (int i = 0; i < 5; ++i) {
      // The items get empty names, because inside an item group they are addressed by position.
      timerItems[i] = Named(new QCheckBox(QString::number(i), timerParams), "");
    }
    // The button and the label carry no value and are passed over without a warning, unlike the
    // slider and the list widget in UnknownControlsAreReportedOnEverySaveAndLoad.
    Named(new QPushButton("Uložit", actions), "UlozitBtn");
    duration = Named(new TFloatRangeEdit(actions), "DobaEdit");
    ratio = Named(new QDoubleSpinBox(actions), "PomerSE");

    // This edit's parent is the window, not a sheet, so the form walk skips it; SaveControlToIni
    // still stores it when called on it directly.
    onWindow = Named(new QLineEdit(&window), "NaOkneEdit");
    tabs->addTab(basic, "Základní");
    tabs->addTab(actions, "Akce");
  }

  // The objectName set here is the key the control is stored under. The typed pointer is returned
  // so that creating and naming fit in one expression.
  template <typename Widget>
  static Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
  }

  // Gives every control a value that differs from its default, so a control the save skipped would
  // show up as a difference from ExpectedFile.
  void Fill() {
    idEdit->setText("12");
    casEdit->setText("1F");
    ledCombo->setEditText("7");
    modeCombo->setCurrentIndex(1);
    globalCheck->setChecked(true);
    inGroupCheck->setChecked(true);
    keyTypeItems[1]->setChecked(true);
    volume->setValue(7);
    memo->setPlainText("ab\\cd\nef");
    timerItems[0]->setChecked(true);
    timerItems[2]->setChecked(true);
    duration->setText("2.5");
    ratio->setValue(1.5);
    onWindow->setText("ne");
    // Checking HexRB toggles both radio buttons and runs the handler twice. The count is reset
    // here so that only runs caused by loading are counted.
    keyTypeHandlerRuns = 0;
  }

  // Returns the check states in item order, for comparing against a bit mask: mask 26 = 0b11010
  // gives {false, true, false, true, true}.
  std::array<bool, 5> TimerParams() const {
    std::array<bool, 5> checked{};
    for (int i = 0; i < 5; ++i) checked[i] = timerItems[i]->isChecked();
    return checked;
  }

  QWidget window;
  QTabWidget* tabs;
  QLineEdit* idEdit;
  TRangeEdit* casEdit;
  QComboBox* ledCombo;
  QComboBox* modeCombo;
  QCheckBox* globalCheck;
  QCheckBox* inGroupCheck;
  QGroupBox* keyType;
  std::array<QRadioButton*, 2> keyTypeItems;
  int keyTypeHandlerRuns = 0;
  QSpinBox* volume;
  QPlainTextEdit* memo;
  QGroupBox* timerParams;
  std::array<QCheckBox*, 5> timerItems;
  TFloatRangeEdit* duration;
  QDoubleSpinBox* ratio;
  QLineEdit* onWindow;
};

// Sections follow the tab order and keys follow the child creation order. Lines end in CRLF, and a
// blank line separates the sections. IDEdit, the label, the button, ZmenitKlicCB and NaOkneEdit
// are absent.
std::string ExpectedFile() {
  // Only the QDoubleSpinBox value is written with the locale's decimal separator, so this part of
  // the text is built at run time. DobaEdit keeps its typed text "2.5".
  const std::string separator(1, platform::LocaleDecimalSeparator());
  return "[Základní]\r\n"
         "CasEdit=1F\r\n"
         "DefaultLEDCB=7\r\n"
         "RezimCB=Zapnuto\r\n"
         "GlobalniKartaCB=1\r\n"
         "CardKeyType=1\r\n"
         "\r\n"
         "[Akce]\r\n"
         "HlasitostSE=7\r\n"
         "CardKeyMemo=ab\\\\cd\\nef\r\n"
         "ParamCasovaceACG=5\r\n"
         "DobaEdit=2.5\r\n"
         "PomerSE=1" +
         separator + "5\r\n";
}

std::string ReadFile(const std::string& path) {
  // Opened in binary mode so that CRLF line endings reach the comparison unchanged.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FormState, SavesTheControlsOfEachSheetUnderItsCaption) {
  ScriptedDialogs dialogs;
  EditorWindow editor;
  editor.Fill();
  QTemporaryDir dir;
  const std::string path = dir.filePath("nastaveni.Halvo").toStdString();
  TIniFile ini(path);
  SaveFormToIni(&editor.window, ini);
  // SaveFormToIni only fills the in-memory entries; UpdateFile writes them to disk, and
  // LastFailure explains a failed write.
  ASSERT_TRUE(ini.UpdateFile()) << testing::PrintToString(ini.LastFailure());
  EXPECT_EQ(ReadFile(path), ExpectedFile());
}

TEST(FormState, LoadingPutsEveryValueBackWithoutRunningRadioHandlers) {
  ScriptedDialogs dialogs;
  EditorWindow editor;
  editor.idEdit->setText("99");
  editor.inGroupCheck->setChecked(false);
  editor.onWindow->setText("zůstane");
  // Adds keys for the three skipped controls and an unknown key, Neznamy. The three keep their
  // pre-set values only if the walk ignores them, and a key with no matching control must not
  // break the load.
  const TIniFile ini = TIniFile::FromText(
      ExpectedFile() + "IDEdit=12\r\nZmenitKlicCB=1\r\nNaOkneEdit=ne\r\nNeznamy=1\r\n");

  LoadFormFromIni(&editor.window, ini);

  EXPECT_EQ(editor.casEdit->text().toStdString(), "1F");
  // In hex mode the range edit reads "1F" as 31.
  EXPECT_EQ(editor.casEdit->Value(), 31);
  EXPECT_EQ(editor.ledCombo->currentText().toStdString(), "7");
  EXPECT_EQ(ComboItemIndex(editor.ledCombo), -1);
  EXPECT_EQ(editor.modeCombo->currentIndex(), 1);
  EXPECT_TRUE(editor.globalCheck->isChecked());
  EXPECT_TRUE(editor.keyTypeItems[1]->isChecked());
  EXPECT_FALSE(editor.keyTypeItems[0]->isChecked());
  EXPECT_EQ(editor.keyTypeHandlerRuns, 0);
  EXPECT_EQ(editor.volume->value(), 7);
  EXPECT_EQ(editor.memo->toPlainText().toStdString(), "ab\\cd\nef");
  EXPECT_EQ(editor.TimerParams(), (std::array<bool, 5>{true, false, true, false, false}));
  EXPECT_EQ(editor.duration->text().toStdString(), "2.5");
  EXPECT_DOUBLE_EQ(editor.ratio->value(), 1.5);
  // Tag -1000, inside a group box, directly on the window: never loaded.
  EXPECT_EQ(editor.idEdit->text().toStdString(), "99");
  EXPECT_FALSE(editor.inGroupCheck->isChecked());
  EXPECT_EQ(editor.onWindow->text().toStdString(), "zůstane");
}

TEST(FormState, MissingOrUnreadableValuesLeaveTheControls) {
  ScriptedDialogs dialogs;
  EditorWindow editor;
  editor.Fill();
  // Every value here is missing, empty or unparsable, so each control keeps what Fill put in it;
  // an empty GlobalniKartaCB does not clear the box.
  const TIniFile ini = TIniFile::FromText(
      "[Základní]\r\n"
      "CardKeyType=x\r\n"
      "GlobalniKartaCB=\r\n"
      "\r\n"
      "[Akce]\r\n"
      "HlasitostSE=7x\r\n"
      "ParamCasovaceACG=abc\r\n"
      "PomerSE=?\r\n");
  LoadFormFromIni(&editor.window, ini);
  EXPECT_EQ(editor.casEdit->text().toStdString(), "1F");
  EXPECT_EQ(editor.ledCombo->currentText().toStdString(), "7");
  EXPECT_TRUE(editor.globalCheck->isChecked());
  EXPECT_TRUE(editor.keyTypeItems[1]->isChecked());
  EXPECT_EQ(editor.volume->value(), 7);
  EXPECT_EQ(editor.memo->toPlainText().toStdString(), "ab\\cd\nef");
  EXPECT_EQ(editor.TimerParams(), (std::array<bool, 5>{true, false, true, false, false}));
  EXPECT_DOUBLE_EQ(editor.ratio->value(), 1.5);
}

TEST(FormState, LoadsValuesAsTheOriginalFilesHoldThem) {
  ScriptedDialogs dialogs;
  EditorWindow editor;
  editor.Fill();
  // Section and key names match regardless of case, so "[základní]" and "globalnikartacb" still
  // reach their controls. "$10" reads as hex 16, mask 26 checks items 1, 3 and 4, and "\d" is no
  // escape, so it stays as typed.
  const TIniFile ini = TIniFile::FromText(
      "[základní]\r\n"
      "globalnikartacb=ano\r\n"
      "DefaultLEDCB=Červená\r\n"
      "RezimCB=Vypnuto\r\n"
      "CardKeyType=-1\r\n"
      "[Akce]\r\n"
      "HlasitostSE=$10\r\n"
      "ParamCasovaceACG=26\r\n"
      "CardKeyMemo=C:\\data\r\n");
  LoadFormFromIni(&editor.window, ini);
  // Only a value beginning with "1" is true.
  EXPECT_FALSE(editor.globalCheck->isChecked());
  EXPECT_EQ(ComboItemIndex(editor.ledCombo), 1);
  EXPECT_EQ(editor.modeCombo->currentIndex(), 0);
  // CardKeyType=-1 unchecks both radio buttons, and still no handler runs.
  EXPECT_FALSE(editor.keyTypeItems[0]->isChecked());
  EXPECT_FALSE(editor.keyTypeItems[1]->isChecked());
  EXPECT_EQ(editor.keyTypeHandlerRuns, 0);
  EXPECT_EQ(editor.volume->value(), 16);
  EXPECT_EQ(editor.TimerParams(), (std::array<bool, 5>{false, true, false, true, true}));
  EXPECT_EQ(editor.memo->toPlainText().toStdString(), "C:\\data");
}

TEST(FormState, SectionIsTheSheetCaptionAtTheTimeOfSaving) {
  ScriptedDialogs dialogs;
  EditorWindow editor;
  editor.Fill();
  // With both sheets sharing one caption, every control lands in one section, because the caption
  // is read when saving.
  editor.tabs->setTabText(1, "Základní");
  TIniFile ini = TIniFile::FromText("");
  SaveFormToIni(&editor.window, ini);
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"Základní"});
  EXPECT_EQ(ini.ReadString("Základní", "HlasitostSE", ""), "7");
  EXPECT_EQ(ini.ReadString("Základní", "CasEdit", ""), "1F");
}

TEST(FormState, UnknownControlsAreReportedOnEverySaveAndLoad) {
  ScriptedDialogs dialogs;
  EditorWindow editor;
  QWidget* sheet = editor.tabs->widget(1);
  EditorWindow::Named(new QSlider(sheet), "HlasitostTB");
  EditorWindow::Named(new QListWidget(sheet), "SeznamLB");
  auto* hidden = EditorWindow::Named(new QSlider(sheet), "SkrytyTB");
  hidden->setProperty("Tag", kTagNotStored);
  editor.Fill();

  // Four warnings are expected, one per unknown control on save and again on load. SkrytyTB
  // carries the not-stored tag, so it is never reported.
  for (int i = 0; i < 4; ++i) dialogs.AnswerNext(ModalResult::mrOK);
  TIniFile ini = TIniFile::FromText("");
  SaveFormToIni(&editor.window, ini);
  LoadFormFromIni(&editor.window, ini);

  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{
                                 "Neuložena položka:QSlider",
                                 "Neuložena položka:QListWidget",
                                 "Nenačtena položka:QSlider",
                                 "Nenačtena položka:QListWidget",
                             }));
  for (const auto& box : dialogs.Boxes()) {
    EXPECT_EQ(box.caption, "Chyba programátora");
    EXPECT_EQ(box.kind, platform::MsgKind::Warning);
    EXPECT_EQ(box.buttons, platform::mbOK);
  }
  // The walk went on past them.
  EXPECT_EQ(ini.ReadString("Akce", "DobaEdit", ""), "2.5");
  // PomerSE holds "1.5" with the locale's separator, so only its length is checked.
  EXPECT_EQ(ini.ReadString("Akce", "PomerSE", "").size(), 3u);
}

TEST(FormState, SingleControlsGoUnderTheSectionTheCallerNames) {
  ScriptedDialogs dialogs;
  EditorWindow editor;
  editor.Fill();
  TIniFile ini = TIniFile::FromText("");
  for (QWidget* control :
       {static_cast<QWidget*>(editor.idEdit), static_cast<QWidget*>(editor.casEdit),
        static_cast<QWidget*>(editor.onWindow), static_cast<QWidget*>(editor.inGroupCheck)}) {
    // SaveControlToIni stores a control whatever its parent, under the section the caller gives,
    // in call order. The not-stored tag still keeps idEdit out.
    SaveControlToIni(control, ini, "Konfigurace");
  }
  EXPECT_EQ(ini.ToText(),
            "[Konfigurace]\r\n"
            "CasEdit=1F\r\n"
            "NaOkneEdit=ne\r\n"
            "ZmenitKlicCB=1\r\n");

  EditorWindow other;
  // Loading a single radio item group sets its button by index, again without running the toggled
  // handlers.
  LoadControlFromIni(other.keyType, TIniFile::FromText("[Konfigurace]\r\nCardKeyType=1\r\n"),
                     "Konfigurace");
  EXPECT_TRUE(other.keyTypeItems[1]->isChecked());
  EXPECT_EQ(other.keyTypeHandlerRuns, 0);
}

}  // namespace
