// The card tools' steps that wait on the reader: the chip list's tick and
// card message, the wizard's chip-type detection and result wait, and the
// simple chip's steps after the probe, against a simulated PN512 reader
// whose reports the tests send as the reader would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CardToolsFixture.h"
#include "ReaderEditorFixture.h"
#include "cards/CteckaPN512Unit.h"
#include "cards/PruvodceVytvorenimKartyUnit.h"
#include "cards/SeznamCipuUnit.h"
#include "comm/BusPacket.h"
#include "comm/CardProtocol.h"
#include "comm/Progress.h"
#include "editing/KeyFieldForm.h"
#include "platform/QtDialogs.h"
#include "platform/QtPlatform.h"
#include "platform/SafeFile.h"
#include "sim/Scenarios.h"
#include "sim/SimConfigurator.h"
#include "sim/SimUnit.h"
#include "support/Patience.h"
#include "support/QueuedInput.h"
#include "support/TempFolder.h"
#include "support/WindowClicks.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using card_tools::kAddress;
using card_tools::kPassword;
using card_tools::Wizard;
using platform::ModalResult;

// Later than the login and command 14 that the program sends first.
constexpr std::uint32_t kAfterLoginMs = 300;

// A long packet of the reader at 42 to the PC: [4, 255, 42, L, 0, n, payload, checksum].
Bytes FromReader(const Bytes& payload) {
  Bytes packet{kPtDataBlock,
               255,
               kAddress,
               static_cast<std::uint8_t>(payload.size() + 7),
               0,
               static_cast<std::uint8_t>(payload.size())};
  packet.insert(packet.end(), payload.begin(), payload.end());
  packet.push_back(0);
  SetBusChecksum(packet.data());
  return packet;
}
// Command 14's answer: a plain card message of type and ID.
Bytes CardMessage(std::uint8_t type, const Bytes& id) {
  Bytes payload{0x99, 0, type};
  payload.insert(payload.end(), id.begin(), id.end());
  return FromReader(payload);
}
Bytes KeyExpired() {
  Bytes packet{kPtShortCommand, 255, kAddress, 8, 0, 8, 3, 0};
  SetBusChecksum(packet.data());
  return packet;
}
Bytes Result(std::uint8_t operation, std::uint8_t code, const Bytes& data = {}) {
  Bytes payload{44, operation, code, 0};
  payload.insert(payload.end(), data.begin(), data.end());
  return FromReader(payload);
}
Bytes NamePacket(const std::string& name) {
  Bytes payload{1, 0};
  payload.insert(payload.end(), name.begin(), name.end());
  payload.push_back(0);
  return FromReader(payload);
}
// Record bytes 0-47 of a simple chip with the fixed part AA BB (with its length byte).
Bytes SimpleRecord() {
  Bytes record(48, 0);
  record[0] = 3;
  record[1] = 0xAA;
  record[2] = 0xBB;
  for (std::size_t i = 24; i <= 38; ++i) record[i] = 0xFF;
  record[39] = 0x7F;
  record[42] = 24;
  record[46] = 0xFF;
  record[47] = 0xFF;
  return record;
}

// A user's click on a radio button lands on its mark, which the button takes;
// the space beside its text takes none.
void ClickRadioButton(QRadioButton* radio) {
  QStyleOptionButton option;
  option.initFrom(radio);
  option.text = radio->text();
  const QRect mark =
      radio->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, radio);
  testing_support::ClickThroughWindowSystem(radio->window(),
                                            radio->mapTo(radio->window(), mark.center()));
}

class CardToolsTest : public card_tools::CardToolsFixture {
 protected:
  void SetUp() override {
    CardToolsFixture::SetUp();
    OpenReader(false);
    reader = unit;
  }

  std::vector<std::string> ListRow(int row) {
    auto* grid = list->findChild<QTableWidget*>("SeznamSG");
    std::vector<std::string> cells;
    for (int column = 0; column < 3; ++column)
      cells.push_back(grid->item(row, column)->text().toStdString());
    return cells;
  }
  std::size_t PacketsWithCommand(std::uint8_t type, std::uint8_t command, std::uint8_t parameter) {
    std::size_t count = 0;
    for (const auto& sent : configurator->BusPackets()) {
      const sim::Packet& p = sent.packet;
      if (p.size() > 6 && p[0] == type && p[1] == kAddress && p[5] == command &&
          p[6] == parameter) {
        ++count;
      }
    }
    return count;
  }
  // The wizard on its last page waiting for a record's creation, as the
  // start of the operation leaves it.
  void StartWizardWait() {
    wizard->ReaderAddress = kAddress;
    wizard->show();
    wizard->ShowPage(Wizard::kVytvoreni);
    wizard->AwaitAddr = kAddress;
    wizard->AwaitOp = kOpCreateRecord;
    wizard->StartTime = platform::TickCount();
    wizard->chipWait_ = HoldEditorDeviceCommand(wizard.get());
    wizard->setEnabled(false);
    CurrentProgress().SetMax(ProgressBar::Gauge1, 10000);
    CurrentProgress().Show();
  }
  // An operation of the editor awaited, as its start leaves it.
  void Await(std::uint8_t operation) {
    editor->AwaitedAddress = kAddress;
    editor->AwaitedOperation = operation;
  }
  void SimpleChipFixedPart() {
    SetKeyChoiceIndex(Find<QGroupBox>("PevnaCastType"), 1);
    Type("PevnaCastMemo", "AA BB");
    Type("CardKeyMemo", "klic");
  }

  std::shared_ptr<sim::SimUnit> reader;
};

// ---- The chip list -------------------------------------------------------------------------

TEST_F(CardToolsTest, TheChipListAddsAChipWhoseNameCameAndTheTickGoesOn) {
  list->AwaitedAddress = kAddress;
  list->AwaitedOperation = kOpReadName;
  reader->SendUnasked(Result(kOpReadName, 0, {'J', 0xC3, 0xAD, 0xC5, 0x99, 0xC3, 0xAD, 0}));
  reader->SendUnasked(CardMessage(6, {0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}), kAfterLoginMs);
  list->Timer1Timer();
  ASSERT_EQ(list->CardRowCount(), 1) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(ListRow(0), (std::vector<std::string>{"DesFire", "04A1B2C3D4E5F6", "Jíří"}));
  EXPECT_EQ(PacketsWithCommand(kPtShortCommand, kCmdLastChip, 0), 1u);
  EXPECT_EQ(PacketsWithCommand(kPtShortCommand, 132, 5), 0u);
  EXPECT_EQ(list->PollTicks, 6);
  EXPECT_TRUE(list->Timer1->isActive());
  EXPECT_EQ(AccessPassword, kPassword);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

TEST_F(CardToolsTest, AChipWhoseNameFailedIsListedAsAQuestionMarkAndTheReaderIsTold) {
  list->AwaitedAddress = kAddress;
  list->AwaitedOperation = kOpReadName;
  reader->SendUnasked(Result(kOpReadName, 130));
  reader->SendUnasked(CardMessage(1, {0x0A, 0x0B, 0x0C, 0x0D}), kAfterLoginMs);
  list->Timer1Timer();
  ASSERT_EQ(list->CardRowCount(), 1);
  EXPECT_EQ(ListRow(0), (std::vector<std::string>{"MiFare 1k", "0A0B0C0D", "?"}));
  EXPECT_EQ(PacketsWithCommand(kPtShortCommand, 132, 5), 1u);
}

TEST_F(CardToolsTest, TheReadNameOperationStartsAgainEveryTenTicks) {
  list->AwaitedAddress = kAddress;
  list->AwaitedOperation = kOpReadName;
  list->PollTicks = 10;
  list->Timer1Timer();
  EXPECT_EQ(PacketsWithCommand(kPtShortCommand, kCmdStartOperation, kOpReadName), 1u);
  EXPECT_EQ(list->PollTicks, 1);
  EXPECT_EQ(list->CardRowCount(), 0);
}

TEST_F(CardToolsTest, ClosingTheListWhileAddingStopsTheReader) {
  list->AwaitedAddress = kAddress;
  list->AwaitedOperation = kOpReadName;
  list->Timer1->start();
  list->reject();
  EXPECT_EQ(PacketsWithCommand(kPtShortCommand, kCmdStopOperation, 0), 1u);
  EXPECT_FALSE(list->Timer1->isActive());
  EXPECT_EQ(list->AwaitedOperation, 0);
  EXPECT_EQ(list->AwaitedAddress, 0);
}

// A button of the list clicked, as the user does, while a tick listens for
// the reader: the window system keeps the click queued, nothing of it reaches
// the list or goes to the reader inside the tick; it takes effect once the
// tick is over, without a box.
TEST_F(CardToolsTest, AButtonClickedDuringTheListsTickWaitsForItsEnd) {
  const struct {
    const char* button;
    std::size_t started;  // read-name operations the click started
    unsigned stopped;     // stops it sent
    bool adding;          // after the tick
    bool open;
  } cases[] = {
      {"PridavatBtn", 1, 0, true, true},
      {"ZastavitBtn", 0, 1, false, true},
      {"KonecBtn", 0, 1, false, false},
  };
  sim::SimPn512CardReader& chips = *reader->CardReader();
  auto* add = list->findChild<QPushButton*>("PridavatBtn");
  list->show();
  QCoreApplication::processEvents();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    testing_support::ClickThroughWindowSystem(add);
    ASSERT_EQ(list->AwaitedOperation, kOpReadName) << ::testing::PrintToString(dialogs.Texts());
    const std::size_t started = chips.Operations().size();
    const unsigned stopped = chips.Stops();

    auto* button = list->findChild<QPushButton*>(c.button);
    const testing_support::PressesReaching presses(list.get());
    std::optional<std::size_t> packetsAtClick;
    clock->SetPumpHook([&] {
      if (!packetsAtClick) {
        packetsAtClick = configurator->BusPackets().size();
        testing_support::QueueClick(button);
      }
      platform::ProcessQtMessages();
    });
    list->Timer1Timer();
    clock->SetPumpHook(nullptr);
    ASSERT_TRUE(packetsAtClick.has_value()) << "the tick never waited for the reader";
    EXPECT_EQ(presses.Count(), 0) << "the click reached the list inside the tick";
    EXPECT_EQ(chips.Operations().size(), started) << "the click started an operation inside";
    EXPECT_EQ(chips.Stops(), stopped) << "the click stopped the reader inside the tick";
    // The click, then a close it asked for, come from the message loop.
    testing_support::TakeQueuedInput();

    EXPECT_EQ(presses.Count(), 1);
    EXPECT_EQ(chips.Operations().size() - started, c.started);
    EXPECT_EQ(chips.Stops() - stopped, c.stopped);
    EXPECT_EQ(list->AwaitedOperation == kOpReadName, c.adding);
    EXPECT_EQ(list->Timer1->isActive(), c.adding);
    EXPECT_EQ(list->isVisible(), c.open);
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_FALSE(form->DeviceCommandRunning());
  }
}

// The list's save dialog opened while chips are being added: the ticks go on
// meanwhile. What the user types into the dialog while a tick talks with the
// reader comes to the dialog once the tick is over, every key of it, and the
// list is saved where the user typed.
TEST_F(CardToolsTest, WhatIsTypedIntoTheSaveDialogWhileAddingArrivesWhole) {
  testing_support::TempFolder folder("seznam-cipu");
  std::filesystem::create_directory(folder.Dir() / "p3");
  const std::string typed = (folder.Dir() / "p3" / "other").string();
  list->AddCardRow(6, "04A1B2C3D4E5F6", "Karta 09");
  list->show();
  QCoreApplication::processEvents();
  testing_support::ClickThroughWindowSystem(list->findChild<QPushButton*>("PridavatBtn"));
  ASSERT_EQ(list->AwaitedOperation, kOpReadName) << ::testing::PrintToString(dialogs.Texts());

  // The test gives the ticks while the dialog is open, one at a time: the
  // list's own timer would give them at the pace of the machine.
  list->Timer1->stop();

  // Once the dialog is up and active, in a tick's wait for the reader, the user selects
  // what the name field holds, deletes it, types the path and presses Return.
  std::optional<bool> tickedOn;
  QPointer<QFileDialog> dialog;
  QObject steps;
  int passes = 0;
  std::function<void()> keysTaken = [&] {
    if (!dialog || !dialog->isVisible()) return;
    if (++passes < 10) {
      QMetaObject::invokeMethod(&steps, keysTaken, Qt::QueuedConnection);
      return;
    }
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ADD_FAILURE() << "the dialog is still open after the tick, its name field holding \""
                  << (name ? name->text().toStdString() : "?") << "\"";
    dialog->reject();
  };
  std::function<void()> tickUnderTheDialog = [&] {
    dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || QApplication::activeWindow() != dialog) {
      QMetaObject::invokeMethod(&steps, tickUnderTheDialog, Qt::QueuedConnection);
      return;
    }
    bool keysQueued = false;
    clock->SetPumpHook([&] {
      if (!keysQueued) {
        keysQueued = true;
        testing_support::QueueKey(dialog, Qt::Key_A, Qt::ControlModifier);
        testing_support::QueueKey(dialog, Qt::Key_Backspace);
        testing_support::QueueText(dialog, QString::fromStdString(typed));
        testing_support::QueueKey(dialog, Qt::Key_Return);
      }
      platform::ProcessQtMessages();
    });
    list->Timer1Timer();
    clock->SetPumpHook(nullptr);
    if (!keysQueued) {
      ADD_FAILURE() << "the tick never waited for the reader";
      dialog->reject();
      return;
    }
    tickedOn = list->Timer1->isActive();
    list->Timer1->stop();
    // The dialog's loop takes what the window system holds in its next
    // passes; each pass runs this once more.
    QMetaObject::invokeMethod(&steps, keysTaken, Qt::QueuedConnection);
  };
  QMetaObject::invokeMethod(&steps, tickUnderTheDialog, Qt::QueuedConnection);
  platform::QtDialogs realDialogs;
  platform::SetDialogs(&realDialogs);
  testing_support::ClickThroughWindowSystem(list->findChild<QPushButton*>("SaveBtn"));
  platform::SetDialogs(&dialogs);

  ASSERT_TRUE(tickedOn.has_value()) << "no tick waited for the reader under the dialog";
  EXPECT_TRUE(*tickedOn) << "the ticks ended under the dialog";
  EXPECT_EQ(platform::ReadWholeFile(typed + ".csv").value_or("missing"),
            "\xEF\xBB\xBF[Seznam karet]\r\n"
            "Typ;ID;Jméno majitele\r\n"
            "DesFire;04A1B2C3D4E5F6;Karta 09\r\n");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"p3"});
  EXPECT_EQ(list->AwaitedOperation, kOpReadName) << "adding ended under the dialog";
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

// The list's own menu, opened before a tick began, is the list's: a click on
// its item during the tick takes the user's choice.
TEST_F(CardToolsTest, TheListsMenuOpenAsATickBeginsTakesTheChoice) {
  list->AddCardRow(6, "04A1B2C3D4E5F6", "Karta 09");
  list->show();
  QCoreApplication::processEvents();
  testing_support::ClickThroughWindowSystem(list->findChild<QPushButton*>("PridavatBtn"));
  ASSERT_EQ(list->AwaitedOperation, kOpReadName) << ::testing::PrintToString(dialogs.Texts());
  list->Timer1->stop();

  // The grid's menu and its "Zobrazit jako", opened as a user opens them.
  auto* grid = list->findChild<QTableWidget*>("SeznamSG");
  const QPoint cell = grid->visualItemRect(grid->item(0, 2)).center();
  QTest::mouseClick(list->windowHandle(), Qt::RightButton, {},
                    grid->viewport()->mapTo(list.get(), cell));
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr) << "the grid's menu did not open";
  QAction* view = menu->actions().front();
  QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(view).center());
  QMenu* views = view->menu();
  ASSERT_TRUE(QTest::qWaitFor([&] { return views->isVisible(); }, testing_support::kPatienceMs))
      << "\"Zobrazit jako\" did not open";
  auto* twoNumbers = list->findChild<QAction*>("ZDveCisla");

  bool clicked = false;
  const testing_support::PressesReaching presses(views);
  clock->SetPumpHook([&] {
    if (!clicked) {
      clicked = true;
      testing_support::QueueClick(views, views->actionGeometry(twoNumbers).center());
    }
    platform::ProcessQtMessages();
  });
  list->Timer1Timer();
  clock->SetPumpHook(nullptr);
  ASSERT_TRUE(clicked) << "the tick never waited for the reader";
  EXPECT_EQ(presses.Count(), 0) << "the click reached the menu inside the tick";
  EXPECT_FALSE(twoNumbers->isChecked()) << "the menu took the click inside the tick";
  EXPECT_TRUE(views->isVisible()) << "the tick closed the menu";
  testing_support::TakeQueuedInput();

  EXPECT_TRUE(twoNumbers->isChecked()) << "the menu did not take the click";
  EXPECT_EQ(ListRow(0)[1], "212,58870");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible() && !views->isVisible(); },
                              testing_support::kPatienceMs))
      << "the menu stayed open";
  EXPECT_TRUE(list->Timer1->isActive());
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

TEST_F(CardToolsTest, ACardMessageThatDoesNotComeGivesNoChip) {
  std::int32_t type = 77;
  std::string hwid = "x";
  EXPECT_FALSE(list->ReadCardMessage(type, hwid));
  EXPECT_EQ(type, 77);
  EXPECT_EQ(hwid, "");
  reader->SendUnasked(KeyExpired(), kAfterLoginMs);
  EXPECT_FALSE(list->ReadCardMessage(type, hwid));
  // A short plain message leaves the type the decoder's 0.
  reader->SendUnasked(FromReader({0x99, 0}), kAfterLoginMs);
  EXPECT_TRUE(list->ReadCardMessage(type, hwid));
  EXPECT_EQ(type, 0);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

// ---- The wizard ----------------------------------------------------------------------------

TEST_F(CardToolsTest, TheWizardDetectsTheChipType) {
  const struct {
    Bytes report;
    const char* checked;  // none: no type checked
    std::vector<std::string> boxes;
  } cases[] = {
      {CardMessage(6, {1, 2, 3, 4, 5, 6, 7}), "TypDesfireRB", {}},
      // The ends of each group of types.
      {CardMessage(1, {1, 2, 3, 4}), "TypMifareRB", {}},
      {CardMessage(5, {1, 2, 3, 4}), "TypMifareRB", {}},
      {CardMessage(7, {1, 2, 3, 4, 5, 6, 7}), "TypMifareRB", {}},
      {CardMessage(8, {1, 2, 3, 4, 5, 6, 7}), "TypMifareRB", {}},
      {CardMessage(10, {1, 2, 3, 4}), nullptr, {}},
      {CardMessage(32, {1, 2, 3, 4, 5}), nullptr, {}},
      {CardMessage(35, {1, 2, 3, 4, 5}), nullptr, {}},
      {CardMessage(64, {1, 2, 3, 4, 5}), nullptr, {}},
      {CardMessage(65, {1, 2, 3, 4, 5}), nullptr, {}},
      {CardMessage(255, {1, 2, 3, 4, 5}), nullptr, {}},
      {FromReader({0x88, 1, 2, 3}), nullptr, {}},
      {CardMessage(99, {1}), "NevimTypRB", {}},
      {CardMessage(0, {1}), "NevimTypRB", {}},
      {CardMessage(9, {1}), "NevimTypRB", {}},
      {CardMessage(11, {1}), "NevimTypRB", {}},
      {CardMessage(31, {1}), "NevimTypRB", {}},
      {CardMessage(36, {1}), "NevimTypRB", {}},
      {CardMessage(63, {1}), "NevimTypRB", {}},
      {CardMessage(66, {1}), "NevimTypRB", {}},
      {CardMessage(254, {1}), "NevimTypRB", {}},
      {KeyExpired(), "NevimTypRB", {"Vypršela platnost klíče"}},
      {{}, "NevimTypRB", {"Nepřišla odpověď čipu"}},
  };
  wizard->ReaderAddress = kAddress;
  wizard->show();
  for (const auto& c : cases) {
    dialogs.Clear();
    wizard->findChild<QRadioButton*>("NevimTypRB")->click();
    ASSERT_TRUE(wizard->Timer1->isActive());
    if (!c.report.empty()) reader->SendUnasked(c.report, kAfterLoginMs);
    for (std::size_t i = 0; i < c.boxes.size(); ++i) dialogs.AnswerNext(ModalResult::mrAbort);
    wizard->Timer1Timer();
    EXPECT_EQ(dialogs.Texts(), c.boxes);
    for (const char* type : {"TypMifareRB", "TypDesfireRB", "NevimTypRB"}) {
      EXPECT_EQ(wizard->findChild<QRadioButton*>(type)->isChecked(),
                c.checked && std::string(c.checked) == type)
          << type << " after " << ::testing::PrintToString(c.report);
    }
    EXPECT_EQ(wizard->Timer1->isActive(), c.checked && std::string(c.checked) == "NevimTypRB");
  }
}

// The user picks "MIFARE" while the detection listens for a DESFire chip's
// report. A click then is not taken: "Nevím" stays checked, and the reader's
// type counts. A choice that is made meanwhile all the same stands over what
// the reader reports.
TEST_F(CardToolsTest, TheWizardsDetectionLeavesTheTypeToTheUsersChoice) {
  auto* mifare = wizard->findChild<QRadioButton*>("TypMifareRB");
  auto* desfire = wizard->findChild<QRadioButton*>("TypDesfireRB");
  auto* nevim = wizard->findChild<QRadioButton*>("NevimTypRB");
  const struct {
    const char* name;
    std::function<void()> choose;
    bool mifareInside;
    QRadioButton* checked;
  } cases[] = {
      {"clicked", [&] { ClickRadioButton(mifare); }, false, desfire},
      {"chosen", [&] { mifare->setChecked(true); }, true, mifare},
  };
  wizard->ReaderAddress = kAddress;
  wizard->show();
  QCoreApplication::processEvents();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.Clear();
    ClickRadioButton(nevim);
    ASSERT_TRUE(nevim->isChecked());
    ASSERT_TRUE(wizard->Timer1->isActive());
    reader->SendUnasked(CardMessage(6, {1, 2, 3, 4, 5, 6, 7}), kAfterLoginMs);
    const std::size_t asked = PacketsWithCommand(kPtShortCommand, kCmdLastChip, 0);
    std::optional<bool> mifareInside;
    clock->SetPumpHook([&] {
      if (mifareInside || PacketsWithCommand(kPtShortCommand, kCmdLastChip, 0) == asked) return;
      c.choose();
      mifareInside = mifare->isChecked();
    });
    wizard->Timer1Timer();
    clock->SetPumpHook(nullptr);

    ASSERT_TRUE(mifareInside.has_value()) << "the detection never listened";
    EXPECT_EQ(*mifareInside, c.mifareInside);
    for (QRadioButton* type : {mifare, desfire, nevim}) {
      EXPECT_EQ(type->isChecked(), type == c.checked) << type->objectName().toStdString();
    }
    EXPECT_FALSE(wizard->Timer1->isActive());
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  }
}

// A tick of the wizard's wait listens on the bus, and the timer can come
// again meanwhile: Stop pressed then is sent by the next tick, not from
// inside the listen.
TEST_F(CardToolsTest, TheWizardsWaitTickDoesNotRunInsideItself) {
  StartWizardWait();
  std::optional<std::size_t> sentInside;
  clock->SetPumpHook([&] {
    if (sentInside) return;
    sentInside = 0;
    CurrentProgress().Hide();  // Stop
    const std::size_t before = configurator->BusPackets().size();
    wizard->Timer1Timer();
    sentInside = configurator->BusPackets().size() - before;
  });
  wizard->Timer1Timer();
  clock->SetPumpHook(nullptr);

  ASSERT_TRUE(sentInside.has_value()) << "the tick never waited on the bus";
  EXPECT_EQ(*sentInside, 0u) << "a tick ran inside the tick's listen";
  EXPECT_EQ(PacketsWithCommand(kPtShortCommand, kCmdStopOperation, 0), 0u);
  wizard->Timer1Timer();
  EXPECT_EQ(PacketsWithCommand(kPtShortCommand, kCmdStopOperation, 0), 1u);
  EXPECT_EQ(wizard->AwaitOp, 0);
  EXPECT_FALSE(form->DeviceCommandRunning());
}

// The wizard closed by the window manager while it waits for a chip: the
// reader is told to stop and the wait gives the bus back.
TEST_F(CardToolsTest, TheWizardClosedWhileItWaitsStopsTheReader) {
  StartWizardWait();
  wizard->hide();
  wizard->Timer1Timer();
  EXPECT_EQ(PacketsWithCommand(kPtShortCommand, kCmdStopOperation, 0), 1u);
  EXPECT_EQ(wizard->AwaitOp, 0);
  EXPECT_FALSE(form->DeviceCommandRunning());
  EXPECT_FALSE(CurrentProgress().Visible());
  EXPECT_FALSE(wizard->Timer1->isActive());
}

TEST_F(CardToolsTest, TheWizardsResultWait) {
  wizard->ReaderAddress = kAddress;
  wizard->show();
  wizard->ShowPage(Wizard::kVytvoreni);
  auto await = [&](std::uint8_t operation) {
    wizard->AwaitAddr = kAddress;
    wizard->AwaitOp = operation;
    wizard->StartTime = platform::TickCount();
    wizard->setEnabled(false);
    CurrentProgress().SetMax(ProgressBar::Gauge1, 10000);
    CurrentProgress().Show();
  };
  // A created record, its chip added with the name cut to 23 bytes.
  wizard->findChild<QCheckBox*>("PridatDoSeznamuCB")->setChecked(true);
  wizard->findChild<QLineEdit*>("JmenoEdit")->setText("Jiří Novák, Horní Dolní č");
  await(kOpCreateRecord);
  reader->SendUnasked(Result(kOpCreateRecord, 0));
  reader->SendUnasked(CardMessage(6, {0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}), kAfterLoginMs);
  wizard->Timer1Timer();
  EXPECT_FALSE(wizard->findChild<QLabel*>("ZaznamVytvorenLabel")->isHidden());
  EXPECT_TRUE(wizard->isEnabled());
  EXPECT_EQ(wizard->AwaitOp, 0);
  EXPECT_FALSE(CurrentProgress().Visible());
  ASSERT_EQ(list->CardRowCount(), 1);
  EXPECT_EQ(ListRow(0)[2], "Jiří Novák, Horní D");

  const struct {
    std::uint8_t awaited;
    Bytes result;
    std::string text;
    std::string caption;
  } failures[] = {
      {kOpCreateRecord, Result(kOpCreateRecord, 130), "Chyba čtení 2", "Chyba při práci s kartou"},
      {kOpChangeCardKey, Result(kOpCreateRecord, 0), "Nevyžádaná odpověď 202", ""},
  };
  for (const auto& f : failures) {
    dialogs.Clear();
    await(f.awaited);
    reader->SendUnasked(f.result);
    dialogs.AnswerNext(ModalResult::mrAbort);
    wizard->Timer1Timer();
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, f.text);
    EXPECT_EQ(dialogs.Boxes()[0].caption, f.caption);
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
    EXPECT_EQ(wizard->AwaitOp, 0);
    EXPECT_TRUE(wizard->isEnabled());
  }

  // The key changed.
  dialogs.Clear();
  await(kOpChangeCardKey);
  reader->SendUnasked(Result(kOpChangeCardKey, 0));
  wizard->Timer1Timer();
  EXPECT_FALSE(wizard->findChild<QLabel*>("KlicZmenenLabel")->isHidden());
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

TEST_F(CardToolsTest, AnUnconfirmedStopShowsTheProgressAgainAConfirmedOneGivesTheWizardBack) {
  wizard->show();
  // The user goes on once the editor and the wizard are on the screen.
  QCoreApplication::processEvents();
  wizard->ShowPage(Wizard::kVytvoreni);
  wizard->AwaitAddr = kAddress;
  wizard->AwaitOp = kOpCreateRecord;
  wizard->StartTime = platform::TickCount();
  wizard->setEnabled(false);
  wizard->Timer1->start();
  CurrentProgress().Hide();  // Stop
  configurator->SetFault(sim::SimConfigurator::Fault::DropReply, 1);
  wizard->Timer1Timer();
  EXPECT_TRUE(CurrentProgress().Visible());
  EXPECT_EQ(wizard->AwaitOp, kOpCreateRecord);
  EXPECT_FALSE(wizard->isEnabled());
  configurator->SetFault(sim::SimConfigurator::Fault::None);
  CurrentProgress().Hide();
  // The window the user was left in once the progress window went.
  list->show();
  list->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == list.get(); },
                              testing_support::kPatienceMs));
  wizard->Timer1Timer();
  EXPECT_EQ(wizard->AwaitOp, 0);
  EXPECT_TRUE(wizard->isEnabled());
  EXPECT_FALSE(wizard->Timer1->isActive());
  // The wizard, enabled again, has the screen back.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == wizard.get(); },
                              testing_support::kPatienceMs));
}

// ---- The simple chip -----------------------------------------------------------------------

TEST_F(CardToolsTest, ACreatedSimpleChipCountsTheNameUpAndIsListedUnderTheOldOne) {
  Type("JCCardNameEdit", "Karta 09");
  Find<QCheckBox>("PridatDoSeznamuCB")->setChecked(true);
  editor->ChipType = 6;
  editor->ChipId = "04A1B2C3D4E5F6";
  Await(kOpCreateRecord);
  OperationResult created;
  created.operation = kOpCreateRecord;
  EXPECT_TRUE(editor->SimpleChipResult(created));
  EXPECT_EQ(Text("JCCardNameEdit"), "Karta 10");
  EXPECT_FALSE(Find<QLabel>("ZaznamVytvorenLabel")->isHidden());
  EXPECT_EQ(editor->AwaitedOperation, 0);
  ASSERT_EQ(list->CardRowCount(), 1);
  EXPECT_EQ(ListRow(0), (std::vector<std::string>{"DesFire", "04A1B2C3D4E5F6", "Karta 09"}));
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

TEST_F(CardToolsTest, TheVerificationChecksFixedPartPermissionsAndRange) {
  SimpleChipFixedPart();
  Type("JCCardNameEdit", "Karta 10");
  const struct {
    const char* name;
    std::size_t byte;
    std::uint8_t value;
    bool namePacket;
    std::string box;
  } cases[] = {
      {"matches", 0, 3, true, "Data souhlasí\r\nKarta 09"},
      {"fixed part", 2, 0xBC, false, "Pevná část se neshoduje"},
      {"permission", 30, 0xF7, false, "Povolení není úplné"},
      {"range from", 44, 5, false, "Rozsah od je 5, má být 0"},
      {"range to", 47, 0, false, "Rozsah do je 255, má být 65535"},
      {"no name", 0, 3, false, "Chyba při čtení jména"},
  };
  for (const auto& c : cases) {
    dialogs.Clear();
    Await(kOpReadRecord);
    OperationResult read;
    read.operation = kOpReadRecord;
    read.data = SimpleRecord();
    read.data[c.byte] = c.value;
    if (c.namePacket) reader->SendUnasked(NamePacket("Karta 09"), 50);
    dialogs.AnswerNext(ModalResult::mrOK);
    EXPECT_TRUE(editor->SimpleChipResult(read)) << c.name;
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.box}) << c.name;
    EXPECT_EQ(editor->AwaitedOperation, 0) << c.name;
  }
  // The running name stays for the next chip.
  EXPECT_EQ(Text("JCCardNameEdit"), "Karta 10");
  EXPECT_EQ(Text("JmenoUzivateleEdit"), "");
}

TEST_F(CardToolsTest, WithoutAnAccessKeyNoChipIsMadeOrVerified) {
  Find<QTabWidget>("PageControl1")->setCurrentIndex(0);
  for (const char* button : {"JednoduchyBtn", "OveritCipBtn"}) {
    dialogs.Clear();
    dialogs.AnswerNext(ModalResult::mrAbort);
    Click(button);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Nastavte nejdříve přístupový klíč"})
        << button;
    EXPECT_EQ(Find<QTabWidget>("PageControl1")->currentWidget(), Find<QWidget>("PorovnavaniSheet"));
  }
  EXPECT_TRUE(configurator->BusPackets().empty());
}

// The probe's type picks the path: MIFARE for 1-5, 7 and 8 (the record
// next), DESFire for 6 (its card key first), anything else ends the flow.
TEST_F(CardToolsTest, TheProbedTypeChoosesThePathAtTheEndsOfEachGroup) {
  SimpleChipFixedPart();
  editor->LoginLevel = 1;
  const struct {
    std::uint8_t type;
    std::uint8_t next;  // 0: refused
  } cases[] = {{0, 0},
               {1, kOpCreateRecord},
               {5, kOpCreateRecord},
               {6, kOpBlankCardKey},
               {7, kOpCreateRecord},
               {8, kOpCreateRecord},
               {9, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    dialogs.Clear();
    Await(kOpProbeChip);
    OperationResult probe;
    probe.operation = kOpProbeChip;
    probe.data = {c.type, 4, 1, 2, 3, 4};
    if (!c.next) dialogs.AnswerNext(ModalResult::mrAbort);
    EXPECT_TRUE(editor->SimpleChipResult(probe));
    EXPECT_EQ(editor->ChipType, c.type);
    if (!c.next) {
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chybný typ čipu"});
      EXPECT_EQ(editor->AwaitedOperation, 0);
      continue;
    }
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(editor->AwaitedOperation, c.next);
    EXPECT_EQ(reader->CardReader()->Operations().back(), c.next);
    editor->FinishReaderOperation(kFinishSilent, {});
  }
}

// Every start of the simple chip that the configurator does not confirm:
// the buttons' and the probe's say so and end the flow; the record's after
// the DESFire card key asks whether to try again.
TEST_F(CardToolsTest, EveryUnconfirmedStartOfTheSimpleChipSaysSo) {
  SimpleChipFixedPart();
  configurator->SetFault(sim::SimConfigurator::Fault::DropCommandReply, 44);
  for (const char* button : {"JednoduchyBtn", "OveritCipBtn"}) {
    SCOPED_TRACE(button);
    dialogs.Clear();
    dialogs.AnswerNext(ModalResult::mrAbort);
    Click(button);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Nepotvrzen příkaz pro čtení čipu"});
    EXPECT_EQ(editor->AwaitedOperation, 0);
    EXPECT_FALSE(editor->Timer2->isActive());
    EXPECT_TRUE(editor->isEnabled());
  }
  const struct {
    std::uint8_t awaited;
    std::uint8_t type;  // of the probed chip
    std::string box;
    ModalResult answer;
  } steps[] = {
      {kOpProbeChip, 6, "Nepotvrzen příkaz pro změnu klíče karty", ModalResult::mrAbort},
      {kOpProbeChip, 1, "Nepotvrzen příkaz pro vytvoření záznamu", ModalResult::mrAbort},
      {kOpBlankCardKey, 0, "Nepotvrzen příkaz pro vytvoření záznamu. Opakovat?", ModalResult::mrNo},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.box);
    dialogs.Clear();
    Await(step.awaited);
    OperationResult result;
    result.operation = step.awaited;
    if (step.type) result.data = {step.type, 4, 1, 2, 3, 4};
    dialogs.AnswerNext(step.answer);
    EXPECT_TRUE(editor->SimpleChipResult(result));
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{step.box});
    EXPECT_EQ(editor->AwaitedOperation, 0);
    EXPECT_FALSE(editor->Timer2->isActive());
    EXPECT_TRUE(editor->isEnabled());
  }
}

TEST_F(CardToolsTest, AProbeOfAnotherChipTypeEndsTheFlow) {
  Await(kOpProbeChip);
  OperationResult probe;
  probe.operation = kOpProbeChip;
  probe.data = {10, 4, 1, 2, 3, 4};
  dialogs.AnswerNext(ModalResult::mrAbort);
  EXPECT_TRUE(editor->SimpleChipResult(probe));
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chybný typ čipu"});
  EXPECT_EQ(editor->AwaitedOperation, 0);
}

TEST_F(CardToolsTest, AnUploadFailureAfterTheKeyChangeAsksAndYesRepeatsTheSameStep) {
  reader->CardReader()->SetBlockFault(sim::SimPn512CardReader::BlockFault::NoAck);
  editor->LoginLevel = 1;
  Await(kOpBlankCardKey);
  OperationResult changed;
  changed.operation = kOpBlankCardKey;
  for (const ModalResult answer :
       {ModalResult::mrAbort, ModalResult::mrYes, ModalResult::mrAbort, ModalResult::mrNo}) {
    dialogs.AnswerNext(answer);
  }
  EXPECT_TRUE(editor->SimpleChipResult(changed));
  EXPECT_EQ(dialogs.Texts(),
            (std::vector<std::string>{
                "Zařízení nepotvrdilo zápis pro 1", "Chyba nahrávání dat 1. Opakovat?",
                "Zařízení nepotvrdilo zápis pro 1", "Chyba nahrávání dat 1. Opakovat?"}));
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_EQ(editor->AwaitedOperation, 0);
  EXPECT_FALSE(editor->Timer2->isActive());
  // The same block went twice, to the same reader.
  std::size_t blocks = 0;
  for (const auto& sent : configurator->BusPackets()) {
    if (sent.packet.size() > 7 && sent.packet[1] == kAddress && sent.packet[6] == kCmdReaderBlock) {
      EXPECT_EQ(sent.packet[7], kBlockAccessKey);
      ++blocks;
    }
  }
  EXPECT_EQ(blocks, 2u);
}

}  // namespace
