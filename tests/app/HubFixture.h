// The main window with every editor window, on a simulated configurator.
#pragma once

#include <QListWidget>
#include <QMouseEvent>
#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "app/AddUnit.h"
#include "cards/CteckaPN512Unit.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "gatel/v1/GatelUnit.h"
#include "readers/CteckaBTUnit.h"
#include "readers/CteckaQuiboUnit.h"
#include "readers/CteckaRFIDUnit.h"
#include "readers/HalvoUnit.h"
#include "readers/RozhraniCteckyUnit.h"
#include "sim/SimConfigurator.h"
#include "sim/SimUnit.h"

// Before each test a simulated configurator is plugged at location 0x11. Units added with Add
// answer through it.
class HubTest : public MainFormTest {
 protected:
  void SetUp() override {
    // With the radio off, the configurator is the only list entry, so index 0 in Open selects it.
    radio->SetRadioPresent(false);
    configurator = std::make_shared<sim::SimConfigurator>();
    ftdi->AddDevice("Vorlen configurator", 0x11, configurator);
  }

  // Returns the unit so the test can change it or inspect it after adding.
  std::shared_ptr<sim::SimUnit> Add(std::uint16_t kind, std::uint8_t address) {
    auto unit = sim::MakeUnit(kind, address);
    configurator->AddUnit(unit);
    return unit;
  }

  // The window and its editors as the program makes them, the configurator
  // selected and open.
  void Open() {
    CreateForm();
    QWidget* parent = form.get();
    // Each editor is given the form as its Qt parent, so destroying the form destroys the editors.
    AddForm = new TAddForm(parent);
    GatelForm = new TGatelForm(parent);
    Gatel2015Form = new TGatel2015Form(parent);
    RozhraniCteckyForm = new TRozhraniCteckyForm(parent);
    CteckaPN512Form = new TCteckaPN512Form(parent);
    CteckaBTForm = new TCteckaBTForm(parent);
    CteckaQuiboForm = new TCteckaQuiboForm(parent);
    CteckaRFIDForm = new TCteckaRFIDForm(parent);
    HalvoForm = new THalvoForm(parent);
    // One list tick must come before the pick, or the selection would be refused as made during
    // enumeration.
    form->DeviceListTimerTimer();
    form->DeviceSelect->setCurrentIndex(0);
    ASSERT_EQ(ConnectionMode, cmConfigurator);
    form->show();
    // Records left by opening are cleared, so tests see only the boxes and progress their own
    // actions cause.
    dialogs.Clear();
    progress.Clear();
  }

  // Entries as a search would list them, shown in the list box.
  void List(std::vector<TSeznamZarizeni> entries) {
    // Entries are stored in the global UnitList, which RefreshUnitList reads to fill the list box.
    UnitList = std::move(entries);
    form->RefreshUnitList();
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < form->Vypis->count(); ++i) {
      lines.push_back(form->Vypis->item(i)->text().toStdString());
    }
    return lines;
  }

  // A mouse click on line `row` of the list box.
  void ClickLine(int row) {
    QListWidget* list = form->Vypis;
    // The row is scrolled into view first so its rectangle lies inside the viewport. The events go
    // to the viewport, where the list takes its mouse input.
    list->scrollToItem(list->item(row));
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QWidget* viewport = list->viewport();
    const QPointF local(at);
    const QPointF global(viewport->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    // The release carries no held buttons, as a real release after a left click does.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
  }

  std::shared_ptr<sim::SimConfigurator> configurator;
};
