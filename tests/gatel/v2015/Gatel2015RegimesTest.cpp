// The security regimes of the Gatel 2015 editor ("Provést") against a
// simulated unit on the bus: what the unit holds afterwards, and where a
// regime stops.
#include <gtest/gtest.h>

#include <QComboBox>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Gatel2015CommandsFixture.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

using namespace gatel2015_test;

// The block bytes a regime sets: 1 the announce address, 11 the low flag
// byte (bit 0 announce ID, 1 announce name, 2 encipher, 3 open the door,
// 4 remote access, 5 save card IDs, 6 save accesses, 7 emergency command),
// 19 the access mode (0 always authorise, 3 full access).
constexpr std::uint32_t kBlock = 256;
constexpr std::uint32_t kAnnounceAt = kBlock + 1;
constexpr std::uint32_t kFlagsAt = kBlock + 11;
constexpr std::uint32_t kAccessAt = kBlock + 19;
constexpr std::uint8_t kEncipherBit = 0x04;

CodeTableArray Identity() {
  CodeTableArray table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
  return table;
}

class Gatel2015RegimesTest : public Gatel2015CommandsTest {
 protected:
  // The unit as it stands before every regime: plain, announcing its ID to
  // nobody, the emergency command allowed, partial access, one undeletable
  // master card.
  void PrepareUnit() {
    sim::SimConfig2015 config;
    config.devId = 12;
    config.description = "Vstup";
    config.flags = 0x81;
    config.announceTo = 0;
    config.remoteAccess = 1;
    config.undeletable = 1;
    busUnit->SetConfiguration(config);
    busUnit->StoreCodeTable(Identity());
    busUnit->LockCodeTable(false);
  }

  void Choose(const char* regime) {
    auto* combo = Find<QComboBox>("RKCB");
    combo->setCurrentIndex(combo->findText(QString::fromUtf8(regime)));
    ASSERT_EQ(combo->currentText().toStdString(), regime);
  }

  std::uint8_t Byte(std::uint32_t at) {
    return busUnit->Memory().Read(sim::MemorySpace::Flash, at, 1).at(0);
  }
  CodeTableArray UnitTable() {
    const Bytes bytes = busUnit->Memory().Read(sim::MemorySpace::Flash, 0, 256);
    CodeTableArray table{};
    std::copy(bytes.begin(), bytes.end(), table.begin());
    return table;
  }

  testing_support::TempFolder folder{"regimes"};
};

TEST_F(Gatel2015RegimesTest, EveryRegimeLeavesItsBlockAndTableInTheUnit) {
  struct Case {
    const char* regime;
    std::uint8_t announce, flags, access;
    bool secured;
  };
  const std::vector<Case> cases{
      {"Samostatný systém, nezabezpečeno", 0, 0xF8, 3, false},
      {"Samostatný systém, zabezpečeno", 0, 0xDC, 0, true},  // the emergency bit as read
      {"Samostatný systém, nepřístupný", 0, 0x4C, 0, true},
      {"Samostatný systém, nezabezpečený, oznamující", 254, 0xFB, 3, false},
      {"Samostatný systém, zabezpečený, oznamující", 254, 0x5C, 0, true},
      {"Závislá jednotka, nezabezpečeno, bez logování", 1, 0x93, 3, false},
      {"Závislá jednotka, zabezpečeno, bez logování", 1, 0x17, 0, true},
      {"Závislá jednotka, nezabezpečeno, logování", 1, 0xF3, 3, false},
      {"Závislá jednotka, zabezpečeno, logování", 1, 0x57, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.regime);
    PrepareUnit();
    OpenOn(Route::Bus);
    TKarta master;
    master.Role = 1;
    master.TypKarty = 2;
    master.PlatnostDo = 1440;
    master.Dny = 0x7F;
    master.ID = "0A0B0C0D";
    master.Jmeno = "Správce";
    UnitList[0].Karty = {master};
    Choose(c.regime);
    const bool locked = std::string(c.regime) == "Samostatný systém, nepřístupný";
    if (locked) dialogs.AnswerNext(ModalResult::mrYes);
    const std::string file = folder.PathOf("nova.CodeTable");
    if (c.secured) dialogs.AnswerNextFile(file);
    Click("ProvestR");

    EXPECT_EQ(dialogs.Boxes().size(), locked ? 1u : 0u)
        << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(Byte(kAnnounceAt), c.announce);
    EXPECT_EQ(Byte(kFlagsAt), c.flags);
    EXPECT_EQ(Byte(kAccessAt), c.access);
    EXPECT_EQ(busUnit->EncipheredSession(), c.secured);
    const CodeTableArray table = UnitTable();
    EXPECT_EQ(table, UnitList[0].CodeTable);
    if (c.secured) {
      EXPECT_NE(table, Identity());
      std::ifstream saved(file, std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(saved), {}};
      EXPECT_EQ(bytes, std::string(table.begin(), table.end()));
    } else {
      EXPECT_EQ(table, Identity());
    }
    if (locked) {
      ASSERT_EQ(busUnit->Cards().size(), 1u);
      EXPECT_EQ(busUnit->Cards()[0][0], 1);  // the master card's role
    }
    TearDown();
  }
}

TEST_F(Gatel2015RegimesTest, AFailedTableWriteStopsBeforeTheUnitEnciphers) {
  PrepareUnit();
  busUnit->LockCodeTable(true);
  OpenOn(Route::Bus);
  Choose("Samostatný systém, zabezpečeno");
  dialogs.AnswerNextFile(folder.PathOf("nova.CodeTable"));
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("ProvestR");

  ExpectBoxes({{"Zápis šifrovací tabulky selhal (2)", MsgKind::Error, platform::mbAbort}});
  // The first write is in; the second never went.
  EXPECT_EQ(Byte(kFlagsAt), 0xD8);
  EXPECT_EQ(Byte(kAccessAt), 3);
  EXPECT_FALSE(busUnit->EncipheredSession());
  EXPECT_EQ(UnitTable(), Identity());
  EXPECT_EQ(UnitList[0].CodeTable, Identity());
}

TEST_F(Gatel2015RegimesTest, NoToGoingOnWithoutTheSavedTableKeepsTheOldOne) {
  PrepareUnit();
  OpenOn(Route::Bus);
  Choose("Závislá jednotka, zabezpečeno, logování");
  dialogs.AnswerNextFile(std::nullopt);
  dialogs.AnswerNext(ModalResult::mrNo);
  Click("ProvestR");

  ExpectBoxes({{"Opravdu chcete pokračovat BEZ ULOŽENÍ nové tabulky?\r\nJesti ji neuložíte, "
                "můžete si zařízení úplně zablokovat!!!",
                MsgKind::Warning, platform::mbYes | platform::mbNo}});
  EXPECT_EQ(UnitList[0].CodeTable, Identity());
  EXPECT_EQ(UnitTable(), Identity());
  EXPECT_EQ(Byte(kFlagsAt) & kEncipherBit, 0);
  EXPECT_FALSE(busUnit->EncipheredSession());
}

TEST_F(Gatel2015RegimesTest, TheLockedRegimeNeedsAMasterOrAccessCard) {
  PrepareUnit();
  OpenOn(Route::Bus);
  UnitList[0].Karty.clear();
  Choose("Samostatný systém, nepřístupný");
  dialogs.AnswerNext(ModalResult::mrYes);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("ProvestR");

  ASSERT_EQ(dialogs.Boxes().size(), 2u) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(dialogs.Boxes()[1].text,
            "Nemáte definovanou Access nebo Master kartu/iButton.\r\nDále nemůžete pokračovat, "
            "protože si zablokujete systém !!!");
  // Only the first write happened: no cards, no table, nothing enciphered.
  EXPECT_EQ(Byte(kAccessAt), 3);
  EXPECT_TRUE(busUnit->Cards().empty());
  EXPECT_EQ(UnitTable(), Identity());
  EXPECT_FALSE(busUnit->EncipheredSession());

  // "No" to the warning changes nothing at all.
  PrepareUnit();
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrNo);
  Click("ProvestR");
  EXPECT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(Byte(kAccessAt), 1);
}

}  // namespace
