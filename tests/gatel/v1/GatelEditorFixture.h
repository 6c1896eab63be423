// The first-generation editor over the real main window, on the virtual
// clock: a configurator with a plain unit at 3 and an enciphered one at 4,
// and a unit at 5 directly on USB, each holding the hand-laid sample.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/GatelV1Direct.h"
#include "gatel/v1/GatelCardGrid.h"
#include "gatel/v1/GatelUnit.h"
#include "gatel/v1/KartaUnit.h"
#include "platform/BuiltInDefaults.h"
#include "sim/SimConfigurator.h"
#include "sim/SimGatelData.h"
#include "sim/SimGatelUsb.h"
#include "sim/SimUnit.h"

class GatelEditorTest : public MainFormTest {
 protected:
  void SetUp() override {
    radio->SetRadioPresent(false);
    configurator = std::make_shared<sim::SimConfigurator>();
    // As on a site's bus, the units confirm what they get.
    configurator->SetDeliveryConfirmation(true);
    sim::LoadGen1Sample(*plain, "Brana sever", platform::DefaultPassword());
    plain->SetCodeTable(platform::DefaultCodeTableBytes());
    configurator->AddUnit(plain);
    sim::LoadGen1Sample(*coded, "Brana jih", platform::DefaultPassword());
    coded->SetCodeTable(platform::DefaultCodeTableBytes());
    coded->SetEncipheredSession(true);
    configurator->AddUnit(coded);
    ftdi->AddDevice("Vorlen configurator", 0x11, configurator);
    sim::LoadGen1Sample(*usbUnit, "Brana USB", "");
    ftdi->AddDevice(sim::kGatelUsbDescription, 0x12, usb);
    CreateForm();
    editor = std::make_unique<TGatelForm>();
    GatelForm = editor.get();
    karta = std::make_unique<TKartaForm>();
    KartaForm = karta.get();
    form->DeviceListTimerTimer();
  }
  void TearDown() override {
    editor.reset();
    karta.reset();
    MainFormTest::TearDown();
  }

  void Select(const char* description, std::int32_t mode) {
    const int at = Entries().indexOf(QString::fromLatin1(description));
    ASSERT_GE(at, 0) << description;
    form->DeviceSelect->setCurrentIndex(at);
    ASSERT_EQ(ConnectionMode, mode);
  }
  // An entry for the unit as a search lists it, selected and shown.
  int Show(TSeznamZarizeni entry) {
    UnitList.push_back(std::move(entry));
    const int index = static_cast<int>(UnitList.size()) - 1;
    form->RefreshUnitList();
    form->Vypis->setCurrentRow(index);
    editor->ShowUnitData(index);
    editor->show();
    dialogs.Clear();
    return index;
  }
  int ShowBusUnit(int id, const std::string& popis) {
    Select("Vorlen configurator", cmConfigurator);
    TSeznamZarizeni entry = NewFoundUnit(id, dtGatel);
    entry.Popis = popis;
    return Show(std::move(entry));
  }
  int ShowUsbUnit() {
    Select(sim::kGatelUsbDescription, cmGatelUsb);
    return Show(NewGatelUsbUnit());
  }

  template <typename T>
  T* Find(const char* name) const {
    T* widget = editor->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void Click(const char* button) { Find<QPushButton>(button)->click(); }
  std::string Text(const char* edit) const {
    return Find<QLineEdit>(edit)->text().toStdString();
  }
  void SetText(const char* edit, const std::string& text) {
    Find<QLineEdit>(edit)->setText(QString::fromStdString(text));
  }
  // The rows of a grid, cell by cell as shown.
  std::vector<std::vector<std::string>> Rows(const char* grid) const {
    const QAbstractItemModel* model = Find<QTableView>(grid)->model();
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < model->columnCount(); ++c) {
        row.push_back(model->index(r, c).data().toString().toStdString());
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }
  TCardGrid& Grid() { return *editor->CardGrid(); }
  // The plain IDs of the card grid's rows.
  std::vector<std::string> Ids() {
    std::vector<std::string> ids;
    for (const CardRow& row : Grid().Rows()) ids.push_back(row.id);
    return ids;
  }
  // Marks an item of the card grid's "Zobrazit jako".
  void View(const char* item) { editor->PopupMenu1->findChild<QAction*>(item)->trigger(); }

  std::shared_ptr<sim::SimConfigurator> configurator;
  std::shared_ptr<sim::SimUnit> plain = sim::MakeUnit(dtGatel, 3);
  std::shared_ptr<sim::SimUnit> coded = sim::MakeUnit(dtGatel, 4);
  std::shared_ptr<sim::SimUnit> usbUnit = sim::MakeUnit(dtGatel, 5);
  std::shared_ptr<sim::SimGatelUsb> usb = std::make_shared<sim::SimGatelUsb>(usbUnit);
  std::unique_ptr<TGatelForm> editor;
  std::unique_ptr<TKartaForm> karta;
};
