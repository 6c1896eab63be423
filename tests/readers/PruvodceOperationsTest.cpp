// The wizard's "Vytvořit záznam" and "Změnit klíč karty": the blocks they
// upload, written by hand, to the simulated reader, which takes the blocks
// and withholds its results until a test sends one.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <memory>
#include <string>
#include <vector>

#include "ReaderEditorFixture.h"
#include "cards/CteckaPN512Unit.h"
#include "editing/KeyFieldForm.h"
#include "cards/PruvodceVytvorenimKartyUnit.h"
#include "platform/BuiltInDefaults.h"
#include "sim/Scenarios.h"
#include "sim/SimConfigurator.h"
#include "sim/SimUnit.h"
#include "support/Hex.h"
#include "support/WindowClicks.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Wizard = TPruvodceVytvorenimKartyForm;

// The bus address the simulated reader is added at; SetUp also gives it to the wizard as
// ReaderAddress, so the wizard's uploads go to this unit.
constexpr std::uint8_t kAddress = 42;
// The same password goes into the flash image, the device list entry and HesloEdit, so the editor
// and the simulated reader agree on it.
constexpr char kPassword[] = "heslo-ctecky";

Bytes Zeros(std::size_t count) {
  return Bytes(count, 0);
}
// Concatenates the parts in order; for example, Join({{0x41, 0x42}, Zeros(2)}) gives 41 42 00 00.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Results are withheld, so each upload leaves the wizard waiting until a test calls Succeeded,
// which injects the result and runs one timer tick by hand.
class PruvodceOperationsTest
    : public ReaderEditorTest<TCteckaPN512Form, TCteckaPN512, CteckaPN512Form> {
 protected:
  void SetUp() override {
    ReaderEditorTest::SetUp();
    wizard = std::make_unique<Wizard>();
    // The global is set before the editor opens, so every path that reaches the wizard through it
    // finds this instance.
    PruvodceVytvorenimKartyForm = wizard.get();
    reader = Add(dtCteckaPN512, kAddress);
    // With results withheld, the reader takes the blocks but sends no result of its own; Succeeded
    // supplies it.
    reader->CardReader()->SetResultsWithheld(true);
    reader->SetEncipheredSession(false);
    // The flash image carries the address, password, default code table and name, so the reader
    // answers as a configured PN512.
    reader->Memory().Write(
        sim::MemorySpace::Flash, 0,
        sim::Pn512Image(kAddress, kPassword, platform::DefaultCodeTableBytes(), "Vchod PN512"));
    TSeznamZarizeni entry = NewAddedUnit(kAddress, dtCteckaPN512, "PN512");
    entry.Heslo = kPassword;
    Open({entry});
    Type("HesloEdit", kPassword);
    // The wizard and the flash image use the same default code table bytes.
    CurrentCodeTable = platform::DefaultCodeTableBytes();
    wizard->ReaderAddress = kAddress;
    // The wizard is shown directly, without the editor's button, so its pages start from its own
    // defaults plus FillPages.
    wizard->show();
  }
  void TearDown() override {
    PruvodceVytvorenimKartyForm = nullptr;
    wizard.reset();
    ReaderEditorTest::TearDown();
  }

  // A multi-line field is looked up first, and a line edit is the fallback; a name that matches
  // neither dereferences null.
  void WType(const char* name, const std::string& text) {
    if (auto* memo = wizard->findChild<QPlainTextEdit*>(name)) {
      memo->setPlainText(QString::fromStdString(text));
    } else {
      wizard->findChild<QLineEdit*>(name)->setText(QString::fromStdString(text));
    }
  }
  // Index 1 (Hex) is chosen before the text is typed, so the field ends up holding exactly the
  // text given.
  void Hex(const char* group, const char* memo, const std::string& text) {
    SetKeyChoiceIndex(wizard->findChild<QGroupBox*>(group), 1);
    WType(memo, text);
  }
  void WClick(const char* button) { wizard->findChild<QPushButton*>(button)->click(); }
  void Choose(const char* radio) { wizard->findChild<QRadioButton*>(radio)->click(); }
  // The values every page needs, the mask all allowed but row 2.
  void FillPages() {
    // "$0A1B2C" gives application number 0x0A1B2C, which shows up as bytes 0A 1B 2C in block 2;
    // days "1357" give mask 0x55.
    const std::pair<const char*, const char*> values[] = {
        {"CisloAplikaceEdit", "$0A1B2C"}, {"OdHodEdit", "7"},       {"OdMinEdit", "30"},
        {"DoHodEdit", "16"},              {"DoMinEdit", "45"},      {"RozsahOdEdit", "5"},
        {"RozsahDoEdit", "1000"},         {"PovoleneDnyEdit", "1357"}, {"JmenoEdit", "Jiří Novák"},
    };
    for (const auto& [name, text] : values) WType(name, text);
    WType("PevnaCipMemo", "AB");
    auto* mask = wizard->findChild<QTableWidget*>("MaskaSG");
    // Column 1 holds "1" for an allowed row; only row index 1 gets "0".
    for (int row = 0; row < mask->rowCount(); ++row) {
      mask->setItem(row, 1, new QTableWidgetItem(row == 1 ? "0" : "1"));
    }
  }
  // The record of FillPages: fixed part "AB", row 2 not allowed, days
  // 1357, 7:30 to 16:45, range 5 to 1000.
  static Bytes Record() {
    // The 64 bytes are: fixed part "AB" padded to 24; 15 mask bytes, one bit per row with the low
    // bit first, so clearing row index 1 gives FD; days 0x55; the times 7, 30, 16 and 45; range 5
    // as 05 00 and 1000 as E8 03, both low byte first; and 16 zeros.
    return Join({{0x41, 0x42}, Zeros(22), {0xFD}, Bytes(14, 0xFF), {0x55, 7, 30, 16, 45, 5, 0, 0xE8, 0x03},
                 Zeros(16)});
  }
  // Returns the 32-byte slice at `offset`; offsets 0 and 32 cover the whole 64-byte record, and
  // anything above 32 would read past its end.
  static Bytes RecordPart(std::size_t offset) {
    const Bytes record = Record();
    return Bytes(record.begin() + static_cast<std::ptrdiff_t>(offset),
                 record.begin() + static_cast<std::ptrdiff_t>(offset + 32));
  }
  static Bytes Name() {
    // The UTF-8 bytes of "Jiří Novák" (13 bytes) padded with zeros to 24.
    return Join({{'J', 'i', 0xC5, 0x99, 0xC3, 0xAD, ' ', 'N', 'o', 'v', 0xC3, 0xA1, 'k'}, Zeros(11)});
  }
  // The blocks the reader took since the last call.
  std::vector<sim::SimPn512CardReader::BlockEntry> NewBlocks() {
    // `seen` counts the blocks already returned, so each call returns only the blocks taken since
    // the last call and then moves `seen` to the end.
    const auto& all = reader->CardReader()->Blocks();
    std::vector<sim::SimPn512CardReader::BlockEntry> taken(
        all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    seen = all.size();
    return taken;
  }
  void ExpectBlocks(const std::vector<std::pair<std::uint8_t, Bytes>>& expected) {
    const auto blocks = NewBlocks();
    ASSERT_EQ(blocks.size(), expected.size()) << ::testing::PrintToString(dialogs.Texts());
    // In a seven-block record upload, only the fourth block (the second half of the record, block
    // 3) goes at offset 32.
    const std::uint8_t offsets[] = {0, 0, 0, 32, 0, 0, 0};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(blocks[i].number, expected[i].first) << i;
      if (expected.size() == 7) EXPECT_EQ(blocks[i].offset, offsets[i]) << i;
      EXPECT_BYTES(expected[i].second, blocks[i].plain);
    }
  }
  // Ends the wait as the reader's success result does.
  void Succeeded(std::uint8_t operation) {
    // Injects a result packet for `operation`; one tick of the wizard's timer then reads it, and
    // AwaitOp back at 0 shows that the wait has ended.
    reader->CardReader()->InjectPacket({44, operation, 0, 0}, 0);
    wizard->Timer1Timer();
    ASSERT_EQ(wizard->AwaitOp, 0);
  }

  std::shared_ptr<sim::SimUnit> reader;
  std::size_t seen = 0;
  std::unique_ptr<Wizard> wizard;
};

TEST_F(PruvodceOperationsTest, AMifareRecordGoesWithTheSectorTrailerAndTheSameBlocksTwice) {
  FillPages();
  Choose("TypMifareRB");
  wizard->findChild<QComboBox*>("AuthenticationSchemeCipCB")->setCurrentIndex(2);
  wizard->findChild<QComboBox*>("AuthenticationKeyCipCB")->setCurrentIndex(3);
  // An empty Mifare application key read as Text becomes six FF bytes, as block 4 below expects.
  WType("AppKlicMemo", "");
  Hex("NovyKlicGroup", "NovyKlicMemo", "11 22 33 44 55 66");
  wizard->ShowPage(Wizard::kVytvoreni);
  // A second press uploads the same seven blocks again, and the reader records operation 202 both
  // times.
  for (int press = 0; press < 2; ++press) {
    WClick("VytvoritZaznamBtn");
    ExpectBlocks({
        {1, Zeros(24)},
        {2, {4, 0, 0, 0xAA, 0, 0x0A, 0x1B, 0x2C, 1, 9, 1, 3, 0, 0, 7}},
        {3, RecordPart(0)},
        {3, RecordPart(32)},
        {4, Join({Bytes(6, 0xFF), Zeros(18)})},
        {5, Join({{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xFF, 0x07, 0x80, 0xFF}, Zeros(14)})},
        {6, Name()},
    });
    // The wizard stays disabled while it waits for the result.
    EXPECT_FALSE(wizard->isEnabled());
    Succeeded(202);
    EXPECT_FALSE(wizard->findChild<QLabel*>("ZaznamVytvorenLabel")->isHidden());
  }
  EXPECT_EQ(reader->CardReader()->Operations(), (std::vector<std::uint8_t>{202, 202}));
}

// With scheme index 0 and key index 0 (DES), each 8-byte application key is written twice and
// padded to 24, while the 2-byte card key only gets padded.
TEST_F(PruvodceOperationsTest, TheBasicSchemeWithADesKeyDoublesTheApplicationKeys) {
  FillPages();
  Choose("TypDesfireRB");
  wizard->findChild<QComboBox*>("AuthenticationSchemeCipCB")->setCurrentIndex(0);
  wizard->findChild<QComboBox*>("AuthenticationKeyCipCB")->setCurrentIndex(0);
  wizard->findChild<QCheckBox*>("ZmenitKlicCB")->setChecked(false);
  Hex("CipKlicGroup", "CipKlicMemo", "A0 A1");
  Hex("AppKlicGroup", "AppKlicMemo", "01 02 03 04 05 06 07 08");
  Hex("NovyKlicGroup", "NovyKlicMemo", "11 12 13 14 15 16 17 18");
  wizard->ShowPage(Wizard::kVytvoreni);
  WClick("VytvoritZaznamBtn");
  const Bytes app{1, 2, 3, 4, 5, 6, 7, 8};
  const Bytes next{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
  ExpectBlocks({
      {1, Join({{0xA0, 0xA1}, Zeros(22)})},
      {2, {0, 0, 0, 0x0A, 1, 0x0A, 0x1B, 0x2C, 1, 9, 1, 3, 0, 0, 3}},
      {3, RecordPart(0)},
      {3, RecordPart(32)},
      {4, Join({app, app, Zeros(8)})},
      {5, Join({next, next, Zeros(8)})},
      {6, Name()},
  });
}

// The card key change uploads only blocks 1, 2 and 5, authenticating with the old key doubled;
// block 5 carries the new card key padded to 24.
TEST_F(PruvodceOperationsTest, AfterTheCardKeyChangeTheRecordAuthenticatesWithTheNewKey) {
  FillPages();
  Choose("TypDesfireRB");
  wizard->findChild<QComboBox*>("AuthenticationSchemeCipCB")->setCurrentIndex(0);
  wizard->findChild<QComboBox*>("AuthenticationKeyCipCB")->setCurrentIndex(0);
  wizard->findChild<QComboBox*>("AuthenticationKeyNewCB")->setCurrentIndex(3);
  Hex("CipKlicGroup", "CipKlicMemo", "01 02 03 04 05 06 07 08");
  Hex("NovyKlicKartyGroup", "NovyKlicKartyMemo", "C1 C2 C3");
  wizard->ShowPage(Wizard::kVytvoreni);
  WClick("ZmenitKlicKartyBtn");
  const Bytes old{1, 2, 3, 4, 5, 6, 7, 8};
  ExpectBlocks({
      {1, Join({old, old, Zeros(8)})},
      {2, {0, 0, 0, 0x0A, 1, 4, 0, 0, 1, 9, 1, 3, 0, 0, 7}},
      {5, Join({{0xC1, 0xC2, 0xC3}, Zeros(21)})},
  });
  EXPECT_EQ(reader->CardReader()->Operations(), (std::vector<std::uint8_t>{51}));
  Succeeded(51);
  EXPECT_FALSE(wizard->findChild<QLabel*>("KlicZmenenLabel")->isHidden());

  // "Zpět" and "Další" keep the new key in use.
  WClick("ZpetBtn");
  WClick("DalsiBtn");
  WClick("VytvoritZaznamBtn");
  auto blocks = NewBlocks();
  ASSERT_EQ(blocks.size(), 7u);
  EXPECT_BYTES(Join({{0xC1, 0xC2, 0xC3}, Zeros(21)}), blocks[0].plain);
  EXPECT_EQ(blocks[1].plain[3], 0xAA);
  EXPECT_EQ(blocks[1].plain[4], 4);
  Succeeded(202);

  // A page tab clicked: the card key, scheme and type of page 2 again.
  wizard->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(Wizard::kJmeno - 1);
  wizard->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(Wizard::kVytvoreni - 1);
  WClick("VytvoritZaznamBtn");
  blocks = NewBlocks();
  ASSERT_EQ(blocks.size(), 7u);
  EXPECT_BYTES(old, Bytes(blocks[0].plain.begin(), blocks[0].plain.begin() + 8));
  EXPECT_EQ(blocks[1].plain[3], 0x0A);
  EXPECT_EQ(blocks[1].plain[4], 1);
}

TEST_F(PruvodceOperationsTest, ATabJumpSendsTheKeysThePagesShow) {
  FillPages();
  Choose("TypMifareRB");
  // Typed on page 3, never left by "Další".
  Hex("AppKlicGroup", "AppKlicMemo", "A1 A2 A3 A4 A5 A6");
  wizard->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(Wizard::kVytvoreni - 1);
  WClick("VytvoritZaznamBtn");
  const auto blocks = NewBlocks();
  ASSERT_EQ(blocks.size(), 7u);
  EXPECT_BYTES(Join({{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}, Zeros(18)}), blocks[4].plain);
  Succeeded(202);

  // A page that does not read is shown and nothing goes.
  Hex("AppKlicGroup", "AppKlicMemo", "A1 G2");
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  WClick("VytvoritZaznamBtn");
  EXPECT_TRUE(NewBlocks().empty());
  EXPECT_EQ(wizard->CurrentPage(), Wizard::kKlicAplikace);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba - Přístupový klíč k aplikaci (hex)"});

  // Without a chip type nothing goes either.
  dialogs.Clear();
  // With no chip type chosen, both buttons upload nothing and show no box.
  Choose("NevimTypRB");
  WClick("ZmenitKlicKartyBtn");
  WClick("VytvoritZaznamBtn");
  EXPECT_TRUE(NewBlocks().empty());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// The wait for the chip holds the bus from the start to the result: between
// its ticks, a command clicked in the main window or in the reader's editor
// starts nothing.
TEST_F(PruvodceOperationsTest, NoCommandStartsBetweenTheTicksOfTheWaitForTheChip) {
  FillPages();
  Choose("TypMifareRB");
  wizard->ShowPage(Wizard::kVytvoreni);
  form->show();
  editor->show();
  QCoreApplication::processEvents();
  for (const char* button : {"VytvoritZaznamBtn", "ZmenitKlicKartyBtn"}) {
    SCOPED_TRACE(button);
    WClick(button);
    ASSERT_NE(wizard->AwaitOp, 0) << ::testing::PrintToString(dialogs.Texts());
    wizard->Timer1Timer();
    ASSERT_NE(wizard->AwaitOp, 0);

    // The bus packet count before the clicks; an unchanged count afterwards means none of the
    // three commands reached the bus.
    const std::size_t sent = configurator->BusPackets().size();
    for (QWidget* control : std::initializer_list<QWidget*>{
             form->ZapsatBtn, form->ProhledatBtn, editor->findChild<QPushButton*>("ReadButton")}) {
      // The click goes through the window system, so a disabled or blocked control really ignores
      // it.
      testing_support::ClickThroughWindowSystem(control);
    }
    EXPECT_EQ(configurator->BusPackets().size(), sent) << "a command started during the wait";
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());

    // The last operation the reader recorded is the one the wizard is waiting for.
    const std::uint8_t operation = reader->CardReader()->Operations().back();
    Succeeded(operation);
    EXPECT_FALSE(form->DeviceCommandRunning());
    EXPECT_TRUE(form->ZapsatBtn->isEnabled());
    // Clears this round's blocks so the next button starts from an empty list.
    NewBlocks();
  }
}

// The blocks are taken but the configurator does not confirm the start.
TEST_F(PruvodceOperationsTest, AnUnconfirmedStartNamesItsOperationAndNothingIsAwaited) {
  Choose("TypDesfireRB");
  FillPages();
  // The configurator drops the reply to command 44, so the start of the upload is never confirmed.
  configurator->SetFault(sim::SimConfigurator::Fault::DropCommandReply, 44);
  const struct {
    const char* button;
    const char* message;
  } cases[] = {
      {"VytvoritZaznamBtn", "Nepotvrzen příkaz pro vytvoření záznamu"},
      {"ZmenitKlicKartyBtn", "Nepotvrzen příkaz pro změnu klíče karty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    dialogs.Clear();
    // Abort answers the message box, which must name the operation that was not confirmed.
    dialogs.AnswerNext(ModalResult::mrAbort);
    WClick(c.button);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.message});
    // The blocks still reach the reader, but the wizard stops its timer, awaits nothing and
    // enables itself again.
    EXPECT_FALSE(NewBlocks().empty());
    EXPECT_EQ(wizard->AwaitOp, 0);
    EXPECT_FALSE(wizard->Timer1->isActive());
    EXPECT_TRUE(wizard->isEnabled());
  }
}

}  // namespace
