// The editor window of one reader kind, opened by a click in the real main
// window's list, against simulated units on a configurator; and the default
// scenario's site as the reader editors' searches meet it.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "MainFormFixture.h"
#include "NextDialog.h"
#include "dialogs/VlastnostiUnit.h"
#include "comm/CipherUnit.h"
#include "platform/BuiltInDefaults.h"
#include "platform/FtdiDriver.h"
#include "data/ReaderLists.h"
#include "sim/Scenarios.h"
#include "sim/SimConfigurator.h"
#include "sim/SimUnit.h"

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
