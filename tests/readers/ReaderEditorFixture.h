// The editor window of one reader kind, opened by a click in the real main
// window's list, against simulated units on a configurator; and the default
// scenario's site as the reader editors' searches meet it.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "MainFormFixture.h"
#include "NextDialog.h"
#include "comm/CipherUnit.h"
#include "data/FieldTable.h"
#include "data/ReaderLists.h"
#include "dialogs/VlastnostiUnit.h"
#include "platform/BuiltInDefaults.h"
#include "platform/FtdiDriver.h"
#include "sim/Scenarios.h"
#include "sim/SimConfigurator.h"
#include "sim/SimUnit.h"

// Names every reader editor test uses.
using Bytes = std::vector<std::uint8_t>;
using platform::ModalResult;
using sim::MemorySpace;

// A code table unlike the program's and every other test's: byte i is
// i * step + offset.
inline CodeTableArray PatternTable(std::uint8_t step, std::uint8_t offset) {
  CodeTableArray table;
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<std::uint8_t>(i * step + offset);
  }
  return table;
}

// A row of a kind's "Změnit" table: the text typed into a control and the
// message it brings, or, with none, the check of what was stored.
template <typename Data>
struct FieldCase {
  const char* name;
  const char* control;
  const char* text;
  const char* message;  // empty: stored
  std::function<void(const Data&)> check;
};

// A ranged field of a kind's "Změnit": the texts typed at its two ends, the
// values stored for them, the texts one past each end and the message that
// refuses them. A control that keeps its value within its bounds (a spin
// box) has no message: past an end it stores that end. A null text cannot
// be typed (below zero in hex, say). A byte list's value is its first byte.
struct RangeEnd {
  const char* control;
  const char* first;
  std::int32_t firstValue;
  const char* last;
  std::int32_t lastValue;
  const char* below;
  const char* above;
  const char* message;
};
inline void PrintTo(const RangeEnd& r, std::ostream* os) {
  *os << r.control;
}

// A row of a kind's table of failed commands: what goes wrong before
// `button` is pressed, and the message that says so.
struct FailureStage {
  sim::SimUnit& unit;
  QLineEdit* password;
};
struct FailureCase {
  const char* name;
  std::function<void(FailureStage&)> arrange;
  const char* button;
  const char* message;
};
inline void PrintTo(const FailureCase& f, std::ostream* os) {
  *os << f.name;
}

// A table row's name as the test's name.
inline constexpr auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

// `Form` is the kind's editor window, `Data` its record in a list entry and
// `global` the program's pointer to its open editor.
template <typename Form, typename Data, Form*& global>
class ReaderEditorTest : public MainFormTest {
 protected:
  // The code table and password are the program's globals, which reads,
  // logins and settings files change.
  void SetUp() override {
    radio->SetRadioPresent(false);
    configurator = std::make_shared<sim::SimConfigurator>();
    ftdi->AddDevice("Vorlen configurator", 0x11, configurator);
    savedTable = CurrentCodeTable;
    savedPassword = AccessPassword;
  }
  void TearDown() override {
    editor.reset();
    global = nullptr;
    MainFormTest::TearDown();
    CurrentCodeTable = savedTable;
    AccessPassword = savedPassword;
  }

  std::shared_ptr<sim::SimUnit> Add(std::uint16_t kind, std::uint8_t address) {
    auto unit = sim::MakeUnit(kind, address);
    configurator->AddUnit(unit);
    return unit;
  }

  // The main window with the configurator open, the entries listed and the
  // editor opened on line `line` as a click in the list opens it; a negative
  // line opens none.
  void Open(std::vector<TSeznamZarizeni> entries, int line = 0) {
    CreateForm();
    form->DeviceListTimerTimer();
    form->DeviceSelect->setCurrentIndex(0);
    ASSERT_EQ(ConnectionMode, cmConfigurator);
    editor = std::make_unique<Form>();
    global = editor.get();
    UnitList = std::move(entries);
    EditorMade();
    form->RefreshUnitList();
    if (line >= 0) Select(line);
    dialogs.Clear();
    progress.Clear();
  }
  // What a kind's window needs besides its editor before the list shows.
  virtual void EditorMade() {}

  // A click on the line.
  void Select(int line) {
    form->Vypis->setCurrentRow(line);
    form->VypisClick();
  }

  template <typename T>
  T* Find(const char* name) {
    T* control = editor->template findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  void Type(const char* control, const std::string& text) {
    if (auto* spin = editor->template findChild<QDoubleSpinBox*>(control)) {
      spin->setValue(QString::fromStdString(text).toDouble());
      return;
    }
    if (auto* spin = editor->template findChild<QSpinBox*>(control)) {
      spin->setValue(QString::fromStdString(text).toInt());
      return;
    }
    if (auto* combo = editor->template findChild<QComboBox*>(control)) {
      combo->setCurrentIndex(-1);
      combo->setEditText(QString::fromStdString(text));
      return;
    }
    if (auto* memo = editor->template findChild<QPlainTextEdit*>(control)) {
      memo->setPlainText(QString::fromStdString(text));
      return;
    }
    Find<QLineEdit>(control)->setText(QString::fromStdString(text));
  }
  std::string Text(const char* control) {
    if (auto* edit = editor->template findChild<QLineEdit*>(control)) {
      return edit->text().toStdString();
    }
    if (auto* memo = editor->template findChild<QPlainTextEdit*>(control)) {
      return memo->toPlainText().toStdString();
    }
    return Find<QComboBox>(control)->currentText().toStdString();
  }
  bool Checked(const char* box) { return Find<QCheckBox>(box)->isChecked(); }
  // The texts a list box offers, in its order.
  QStringList Items(const char* combo) {
    QStringList shown;
    const QComboBox* box = Find<QComboBox>(combo);
    for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
    return shown;
  }
  static QStringList KitTexts(const CodedList& list) {
    QStringList kit;
    for (const CodedItem& item : list.items) {
      kit << QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size()));
    }
    return kit;
  }
  void Click(const char* button) { Find<QPushButton>(button)->click(); }
  Data& Record(int line = 0) {
    return std::get<Data>(UnitList[static_cast<std::size_t>(line)].DataZarizeni);
  }

  // "Změnit" with `text` typed into `control`: a refused field says so in
  // one box with OK, an accepted change shows none. True when no message was
  // expected.
  bool ChangeWith(const char* control, const char* text, const char* message) {
    Type(control, text);
    if (*message) dialogs.AnswerNext(platform::ModalResult::mrOK);
    Click("ZmenitButton");
    if (*message) {
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{message});
      if (!dialogs.Boxes().empty()) {
        EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
      }
      return false;
    }
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    return true;
  }

  // Every ranged field of `table` has its row in `ends` and no other field
  // has one ("IDEdit", the entry's address, has none in the table); each
  // end is taken and each value past it refused or brought back. Line 0 is
  // the entry "Změnit" stores into.
  template <typename R>
  void ExpectRangeEnds(const FieldTable<R>& table, std::span<const RangeEnd> ends) {
    std::set<std::string> ranged;
    for (const FieldRow<R>& row : table.rows) {
      if (row.control.name && IsRangedKind(row.control.kind)) ranged.insert(row.control.name);
    }
    std::set<std::string> listed;
    for (const RangeEnd& end : ends) {
      if (std::string(end.control) != "IDEdit") listed.insert(end.control);
    }
    EXPECT_EQ(listed, ranged);

    for (const RangeEnd& end : ends) {
      SCOPED_TRACE(end.control);
      const std::function<void()> restore = Snapshot(end.control);
      const FieldRow<R>* row = nullptr;
      for (const FieldRow<R>& r : table.rows) {
        if (r.control.name && std::string(r.control.name) == end.control) row = &r;
      }
      const auto stored = [&]() -> std::int32_t {
        if (!row) return UnitList[0].ID;
        const R& record = Record();
        if (const auto bytes = MemberBytes(record, row->member); !bytes.empty()) {
          return MemberIsSigned(row->member) ? static_cast<std::int8_t>(bytes[0]) : bytes[0];
        }
        return FieldNumber(record, *row);
      };
      const auto expectStored = [&](const char* text, std::int32_t value) {
        dialogs.Clear();
        if (ChangeWith(end.control, text, "")) {
          EXPECT_EQ(stored(), value) << text;
        }
      };
      expectStored(end.first, end.firstValue);
      expectStored(end.last, end.lastValue);
      for (const auto& [past, bound] :
           {std::pair{end.below, end.firstValue}, std::pair{end.above, end.lastValue}}) {
        if (!past) continue;
        SCOPED_TRACE(past);
        if (!end.message) {
          expectStored(past, bound);
          continue;
        }
        const R before = Record();
        const std::int32_t id = UnitList[0].ID;
        dialogs.Clear();
        ChangeWith(end.control, past, end.message);
        EXPECT_EQ(Record(), before);
        EXPECT_EQ(UnitList[0].ID, id);
      }
      restore();
      dialogs.Clear();
    }
  }

  // Puts the control back as it is now.
  std::function<void()> Snapshot(const char* control) {
    if (auto* spin = editor->template findChild<QDoubleSpinBox*>(control)) {
      return [spin, value = spin->value()] { spin->setValue(value); };
    }
    if (auto* spin = editor->template findChild<QSpinBox*>(control)) {
      return [spin, value = spin->value()] { spin->setValue(value); };
    }
    if (auto* combo = editor->template findChild<QComboBox*>(control)) {
      return [combo, item = combo->currentIndex(), text = combo->currentText()] {
        combo->setCurrentIndex(item);
        if (item < 0) combo->setEditText(text);
      };
    }
    return [this, control, text = Text(control)] { Type(control, text); };
  }

  // Controls whose value a range or a list of items bounds.
  static bool IsRangedKind(ControlKind kind) {
    switch (kind) {
      case ControlKind::Number:
      case ControlKind::Tenths:
      case ControlKind::ListIndex:
      case ControlKind::CodedList:
      case ControlKind::ByteList:
      case ControlKind::TenthsSpin:
      case ControlKind::SpinNumber:
      case ControlKind::Scaled:
      case ControlKind::HexNumber:
      case ControlKind::IntField:
      case ControlKind::Decimal:
      case ControlKind::PlainHex:
      case ControlKind::HexRange:
        return true;
      default:
        return false;
    }
  }

  // "Změnit" while no line of the list is selected: the lost selection is
  // reported with Abort and the window closes.
  void ChangeWithoutSelection() {
    editor->show();
    form->Vypis->setCurrentRow(-1);
    dialogs.AnswerNext(platform::ModalResult::mrAbort);
    Click("ZmenitButton");
    EXPECT_EQ(
        dialogs.Texts(),
        std::vector<std::string>{"Došlo k neočekávané chybě:MainListBox ztratil vybranou položku"});
    if (!dialogs.Boxes().empty()) {
      EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
    }
    EXPECT_FALSE(editor->isVisible());
  }

  // "Existuje" on the selected line: the one box, answered OK, says `text`.
  void ExpectExistSays(const std::string& text) {
    dialogs.AnswerNext(platform::ModalResult::mrOK);
    Click("ExistButton");
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{text});
  }

  // "HW-ID" with 46 typed: `unit` takes the address, the user lets it join
  // the list, and the new entry is the selected last line.
  void AssignIdFromWindow(const sim::SimUnit& unit) {
    Type("IDEdit", "46");
    dialogs.AnswerNext(platform::ModalResult::mrYes);  // add it to the list
    Click("HWIDButton");
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{"Nové ID úspěšně zavedeno\r\nChcete ho přidat do seznamu?"});
    EXPECT_EQ(unit.Address(), 46);
    ASSERT_EQ(UnitList.size(), 2u);
    EXPECT_EQ(form->Vypis->currentRow(), 1);
    EXPECT_EQ(UnitList[1].ID, 46);
  }

  // The window's lists hold the kit's items in the kit's order, so that an
  // item stands for the value the kit gives it.
  void ExpectKitLists(std::initializer_list<std::pair<const char*, const CodedList*>> lists) {
    for (const auto& [name, list] : lists) {
      SCOPED_TRACE(name);
      EXPECT_EQ(Items(name), KitTexts(*list));
    }
  }

  std::shared_ptr<sim::SimConfigurator> configurator;
  std::unique_ptr<Form> editor;
  CodeTableArray savedTable{};
  std::string savedPassword;
};

// Cancels every login dialog shown while it lives and counts them.
struct LoginDialogCanceller : EveryDialog<TVlastnostiForm> {
  LoginDialogCanceller()
      : EveryDialog([](TVlastnostiForm* dialog) {
          dialog->setEnabled(true);
          dialog->CancelBtn->click();
        }) {}
};

// The default scenario's hardware in place of the simulated adapters.
class ReaderScenarioTest : public MainFormTest {
 protected:
  void TearDown() override {
    MainFormTest::TearDown();
    platform::SetFtdiDriver(nullptr);
  }

  // The main window connected to the scenario's configurator.
  void ConnectScenario() {
    ASSERT_TRUE(sim::InstallScenario("default", nullptr));
    CreateForm();
    form->DeviceListTimerTimer();
    const int configurator = form->DeviceSelect->findText("Vorlen configurator v2");
    ASSERT_GE(configurator, 0);
    form->DeviceSelect->setCurrentIndex(configurator);
    ASSERT_EQ(ConnectionMode, cmConfigurator);
  }
  // The login dialog made and the site's table and password current.
  static void SiteLogin() {
    LoginDialog();
    CurrentCodeTable = DefaultCodeTable;
    AccessPassword = platform::DefaultPassword();
  }
};
