// Which unit the first-generation editor reaches on USB: the unit's answers
// carry no address, only its configuration does (byte 0), and a unit with a
// password keeps that locked until super mode or the password opens it.
#include <filesystem>
#include <fstream>

#include "GatelEditorFixture.h"
#include "dialogs/VlastnostiUnit.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::ModalResult;

constexpr char kUnit5NotUnit3[] =
    "Vybraný hardware je spojen s jiným zařízením (č. 5) než se zvoleným (č. 3).\r\n"
    "Nic nebylo přečteno ani zapsáno.";
constexpr char kRefused[] = "Operace není povolena - přiložte master kartu";

class GatelUsbUnitTest : public GatelEditorTest {
 protected:
  void TearDown() override {
    if (!saved_.empty()) std::filesystem::current_path(saved_);
    GatelEditorTest::TearDown();
  }

  // The super-mode key file in the working folder, for as long as the test runs.
  void WithKeyFile() {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.Dir());
    std::ofstream("SuperMode.txt") << "90,19,199,8,158,97,45,244,55,176,76,233,130,31,118,219\r\n";
  }

  // The editor of bus unit 3, its cards read there, with the hardware then
  // switched to the unit on USB (unit 5).
  void ShowUnit3OnUsb() {
    ShowBusUnit(3, "Brana sever");
    UnitList[0].Karty = {TKarta{}};
    UnitList[0].Karty[0].ID = "0A0B0C0D0E";
    UnitList[0].Karty[0].Jmeno = "Host";
    editor->ShowUnitData(0);
    Select(sim::kGatelUsbDescription, cmGatelUsb);
  }

  // A click whose `boxes` boxes are answered by Abort; the boxes it showed.
  std::vector<std::string> Press(const char* button, int boxes = 1) {
    dialogs.Clear();
    for (int i = 0; i < boxes; ++i) dialogs.AnswerNext(ModalResult::mrAbort);
    Click(button);
    std::vector<std::string> texts = dialogs.Texts();
    dialogs.Clear();
    return texts;
  }

  Bytes Memory(sim::MemorySpace space) const { return usbUnit->Memory().Bytes(space); }

 private:
  testing_support::TempFolder folder_{"gatel-usb-unit"};
  std::filesystem::path saved_;
};

TEST_F(GatelUsbUnitTest, ALockedUnitIsOpenedBySuperModeToTellItsAddress) {
  WithKeyFile();
  usbUnit->SetPassword("tajne");
  ShowUnit3OnUsb();
  const Bytes flash = Memory(sim::MemorySpace::Flash);

  EXPECT_EQ(Press("PrecistKartyBtn"), std::vector<std::string>{kUnit5NotUnit3});
  EXPECT_EQ(Ids(), std::vector<std::string>{"0A0B0C0D0E"});
  EXPECT_EQ(Press("ZapsatKartyBtn"), std::vector<std::string>{kUnit5NotUnit3});
  EXPECT_EQ(Memory(sim::MemorySpace::Flash), flash);
  // Only the address was read, never a card.
  EXPECT_EQ(usb->Requests(kV1ReadCard), 0u);
  EXPECT_EQ(usb->Requests(kV1PrepareCards), 0u);
}

TEST_F(GatelUsbUnitTest, ALockedUnitWithoutTheKeyRefusesByItselfUntilThePasswordOpensIt) {
  usbUnit->SetPassword("tajne");
  ShowUnit3OnUsb();

  // Locked to its address, it is asked nothing: the user hears what its own
  // refusal would say.
  EXPECT_EQ(Press("PrecistKartyBtn"), std::vector<std::string>{kRefused});
  EXPECT_EQ(Ids(), std::vector<std::string>{"0A0B0C0D0E"});
  const TSeznamZarizeni entry = UnitList[0];

  // The configuration read opens it with the login dialog's password, and
  // then sees another unit's address: nothing is taken from it.
  LoginDialog().HesloEdit->setText("tajne");
  EXPECT_EQ(Press("PrecistButton"), std::vector<std::string>{kUnit5NotUnit3});
  EXPECT_EQ(UnitList[0], entry);

  // Open now, it tells its address to every command.
  EXPECT_EQ(Press("PrecistKartyBtn"), std::vector<std::string>{kUnit5NotUnit3});
  EXPECT_EQ(usb->Requests(kV1ReadCard), 0u) << "a card read reached another unit";
  EXPECT_EQ(UnitList[0], entry);
}

TEST_F(GatelUsbUnitTest, ItsOwnLockedUnitIsReadAsBefore) {
  usbUnit->SetPassword("tajne");
  ShowUsbUnit();
  UnitList[0].ID = 5;  // its configuration read once, as the search does
  LoginDialog().HesloEdit->setText("tajne");

  EXPECT_EQ(Press("PrecistButton", 0), std::vector<std::string>{});
  EXPECT_TRUE(OperationSucceeded);
  EXPECT_EQ(UnitList[0].Popis, "Brana USB");
  // The password opened it until the end of configuration: the cards come too.
  EXPECT_EQ(Press("PrecistKartyBtn", 0), std::vector<std::string>{});
  EXPECT_EQ(Grid().Rows().size(), 4u);
}

}  // namespace
