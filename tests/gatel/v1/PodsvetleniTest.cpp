// The backlight and proximity dialog against the simulated first-generation
// unit on USB: the two views of each threshold, "Standard", "Nastavit" with
// the unit's answers, the checks made before sending, and the live gauge.
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "GatelEditorFixture.h"
#include "controls/Gauges.h"
#include "gatel/v1/PodsvetleniUnit.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test gets a fresh dialog on top of the editor fixture. SetUp also points the global
// PodsvetleniForm at it, so code that reaches the dialog through that global sees this same
// object. TearDown destroys the dialog before the base tears down the editor and the simulated
// link the dialog uses.
class PodsvetleniTest : public GatelEditorTest {
 protected:
  void SetUp() override {
    GatelEditorTest::SetUp();
    dialog = std::make_unique<TPodsvetleniForm>();
    PodsvetleniForm = dialog.get();
  }
  void TearDown() override {
    dialog.reset();
    GatelEditorTest::TearDown();
  }

  // The USB unit shown in the editor and the dialog open over it.
  void OpenOnUsb() {
    ShowUsbUnit();
    dialog->show();
    // Showing the dialog over a USB unit starts the poll timer. Asserting it here means every test
    // that opens through this helper starts with a live gauge.
    ASSERT_TRUE(dialog->Timer1->isActive());
    // Forgets what unit 0x12 was sent while opening, so later checks of Writes and Written see
    // only what the test itself caused.
    ftdi->DeviceAt(0x12)->ClearWritten();
  }
  // The writes that carried a proximity setting.
  std::vector<Bytes> Settings() {
    // Keeps, in send order, each write to unit 0x12 whose first byte is 16, the proximity setting.
    // Empty writes are skipped before byte 0 is read.
    std::vector<Bytes> found;
    for (const Bytes& write : ftdi->DeviceAt(0x12)->Writes()) {
      if (!write.empty() && write[0] == 16) found.push_back(write);
    }
    return found;
  }
  Bytes Eeprom(int from, int count) {
    // Reads the simulated unit's EEPROM directly, so a check sees what the unit stored rather than
    // what the dialog shows. The tests read 4 bytes from address 2.
    return usbUnit->Memory().Read(sim::MemorySpace::Eeprom, from, count);
  }
  // The editor's configuration tab: measuring, on, off and backlight time.
  std::vector<std::string> ProximityTab() {
    // The four editor fields in the same order as the four stored bytes, so a test can compare the
    // tab with Eeprom(2, 4).
    return {Text("PriblizeniEdit"), Text("PriblizeniOnEdit"), Text("PriblizeniOffEdit"),
            Text("PodsvetleniEdit")};
  }

  std::unique_ptr<TPodsvetleniForm> dialog;
};

// Percentages map to track bar positions 0 to 255, rounding halves to even. For example, 30 %
// gives 76.5, which rounds to 76; 10 % gives 25.5, which rounds to 26; 70 % gives 178.5, which
// rounds to 178. The reverse is also checked: position 76 gives 29.8, which rounds to 30, and
// position 1 gives 0.39, which rounds to 0. Each control must keep the value it was given, with no
// echo through the other control.
TEST_F(PodsvetleniTest, PercentagesAndTrackBarsFollowEachOtherRoundingHalfToEven) {
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Podsvětlení");
  EXPECT_EQ(dialog->VypnutiTB->maximum(), 255);
  EXPECT_EQ(dialog->VypnutiTB->pageStep(), 51);
  EXPECT_EQ(dialog->DobaTB->minimum(), 1);
  EXPECT_EQ(dialog->DobaTB->pageStep(), 10);
  EXPECT_EQ(dialog->CasEdit->maximum(), 255);
  EXPECT_EQ(dialog->Timer1->interval(), 200);
  EXPECT_FALSE(dialog->Timer1->isActive());

  const std::pair<int, int> typed[] = {{30, 76}, {10, 26}, {50, 128}, {70, 178},
                                       {90, 230}, {25, 64}, {75, 191}, {100, 255}};
  for (const auto& [percent, position] : typed) {
    dialog->ZapnutiEdit->setValue(percent);
    EXPECT_EQ(dialog->ZapnutiTB->value(), position) << percent;
    EXPECT_EQ(dialog->ZapnutiEdit->value(), percent) << "no echo back from the track bar";
  }
  const std::pair<int, int> moved[] = {{128, 50}, {76, 30}, {26, 10}, {64, 25}, {1, 0}};
  for (const auto& [position, percent] : moved) {
    dialog->VypnutiTB->setValue(position);
    EXPECT_EQ(dialog->VypnutiEdit->value(), percent) << position;
    EXPECT_EQ(dialog->VypnutiTB->value(), position) << "no echo back from the percentage";
  }
  // The measuring time is not scaled: the edit and its track bar carry the same number in both
  // directions.
  dialog->DobaEdit->setValue(37);
  EXPECT_EQ(dialog->DobaTB->value(), 37);
  dialog->DobaTB->setValue(200);
  EXPECT_EQ(dialog->DobaEdit->value(), 200);
}

TEST_F(PodsvetleniTest, StandardAndNastavitSetTheUnitAndFillTheConfigurationTab) {
  OpenOnUsb();
  dialog->VypnutiEdit->setValue(40);
  dialog->ZapnutiEdit->setValue(90);
  dialog->DobaEdit->setValue(100);
  dialog->CasEdit->setValue(3);
  // "Standard" overwrites what was just typed. It sets 25 % and 75 % (positions 64 and 191) and a
  // measuring time and backlight time of 20.
  dialog->BitBtn3->click();
  EXPECT_EQ(dialog->VypnutiTB->value(), 64);
  EXPECT_EQ(dialog->ZapnutiTB->value(), 191);
  EXPECT_EQ(dialog->DobaTB->value(), 20);
  EXPECT_EQ(dialog->CasEdit->value(), 20);

  dialog->NastavitBtn->click();
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // Measuring time 20, on 20 × 191 / 255 = 15, off 20 × 64 / 255 = 5, 20 s.
  ASSERT_EQ(Settings().size(), 1u);
  // Apart from the 0x10 command byte, the first four bytes are the values traced above. The last
  // byte is only compared.
  EXPECT_BYTES((Bytes{0x10, 0x14, 0x0F, 0x05, 0x14, 0x4C}), Settings()[0]);
  EXPECT_BYTES((Bytes{20, 15, 5, 20}), Eeprom(2, 4));
  EXPECT_EQ(ProximityTab(), (std::vector<std::string>{"20", "15", "5", "20"}));
  EXPECT_TRUE(dialog->Timer1->isActive());
}

TEST_F(PodsvetleniTest, ALockedUnitTakesTheSettingInSuperModeOnly) {
  // The key file is written by relative path, so the process runs inside a fresh temporary folder.
  // At first that folder holds no SuperMode.txt.
  testing_support::TempFolder folder("podsvetleni");
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(folder.Dir());
  // A password locks the unit. Without a key file, Nastavit is refused with the master-card
  // message and the stored bytes do not change.
  usbUnit->SetPassword("tajne");
  OpenOnUsb();
  const Bytes stored = Eeprom(2, 4);
  dialogs.AnswerNext(platform::ModalResult::mrAbort);
  dialog->NastavitBtn->click();
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Operace není povolena - přiložte master kartu"});
  EXPECT_BYTES(stored, Eeprom(2, 4));

  // Once the key file is present, exactly two writes go out: an 18-byte write beginning with 12,
  // then the same setting write as before.
  std::ofstream("SuperMode.txt") << "90,19,199,8,158,97,45,244,55,176,76,233,130,31,118,219\r\n";
  dialogs.Clear();
  ftdi->DeviceAt(0x12)->ClearWritten();
  dialog->NastavitBtn->click();
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  const auto& writes = ftdi->DeviceAt(0x12)->Writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].size(), 18u);
  EXPECT_EQ(writes[0][0], 12) << "super mode first";
  EXPECT_BYTES((Bytes{0x10, 0x14, 0x0F, 0x05, 0x14, 0x4C}), writes[1]);
  EXPECT_BYTES((Bytes{20, 15, 5, 20}), Eeprom(2, 4));
  // Puts back the working directory, so later tests do not run inside the removed temporary
  // folder.
  std::filesystem::current_path(saved);
}

// Showing the dialog over a closed link reopens the link without any box.
TEST_F(PodsvetleniTest, AClosedLinkIsOpenedAgainOrReported) {
  ShowUsbUnit();
  CloseLink();
  dialog->show();
  EXPECT_TRUE(IsLinkOpen());
  EXPECT_TRUE(dialog->Timer1->isActive());
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  dialog->hide();

  // The device will not open: showing and setting both say so.
  CloseLink();
  // If the device cannot be opened, both show and Nastavit report "Chyba USB rozhraní" as an error
  // with only Abort. The timer stays off, no request 16 reaches the unit, and the dialog stays
  // enabled.
  ftdi->FailCall(sim::SimCall::OpenByLocation, platform::kFtDeviceNotOpened, -1);
  dialogs.AnswerNext(platform::ModalResult::mrAbort);
  dialog->show();
  EXPECT_FALSE(dialog->Timer1->isActive());
  dialogs.AnswerNext(platform::ModalResult::mrAbort);
  dialog->NastavitBtn->click();
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Chyba USB rozhraní", "Chyba USB rozhraní"}));
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
  EXPECT_EQ(usb->Requests(16), 0u);
  EXPECT_TRUE(dialog->isEnabled());
}

TEST_F(PodsvetleniTest, TheUnitsOtherAnswersAreReportedAndTheTabKept) {
  OpenOnUsb();
  const std::vector<std::string> before = ProximityTab();
  struct Case {
    sim::SimGatelUsb::Fault fault;
    const char* message;
  };
  const Case cases[] = {
      {sim::SimGatelUsb::Fault::Refuse, "Operace není povolena - přiložte master kartu"},
      {sim::SimGatelUsb::Fault::WrongFirstByte, "Chyba při nastavení přiblížení"},
      {sim::SimGatelUsb::Fault::Silent, "Chyba při nastavení přiblížení"},
  };
  for (const Case& c : cases) {
    // The fault is set for the request numbered one past those already made, so it hits this loop
    // pass's click. A refusal gives the master-card text; a wrong first byte or no answer gives
    // the proximity error. In every case the tab keeps its values.
    usb->SetFault(16, c.fault, usb->Requests(16) + 1);
    dialogs.Clear();
    dialogs.AnswerNext(platform::ModalResult::mrAbort);
    dialog->NastavitBtn->click();
    ASSERT_EQ(dialogs.Boxes().size(), 1u) << c.message;
    EXPECT_EQ(dialogs.Boxes()[0].text, c.message);
    EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
    EXPECT_EQ(ProximityTab(), before) << c.message;
    EXPECT_TRUE(dialog->Timer1->isActive()) << c.message;
  }
}

// Each case is refused before anything is sent, with one error box that offers only OK. Worked
// numbers: 1 % off is position 3, and 20 × 3 / 255 is 0, below 5. 20 % on is position 51, and 20 ×
// 51 / 255 = 4, below 6. A measuring time of 4 is below 5.
TEST_F(PodsvetleniTest, ThresholdsTheConfigurationRefusesAreNotSent) {
  OpenOnUsb();
  struct Case {
    int offPercent, onPercent, measuring;
    const char* message;
  };
  const Case cases[] = {
      // 90 % off, 80 % on: off 18 is not below on 16.
      {90, 80, 20, "Nesprávně zadaný čas vypnutí podsvětlení (5 - Čas zapnutí podsvětlení-1)"},
      {1, 75, 20, "Nesprávně zadaný čas vypnutí podsvětlení (5 - Čas zapnutí podsvětlení-1)"},
      {10, 20, 20, "Nesprávně zadaný čas zapnutí podsvětlení (6 - Čas měření přiblížení)"},
      {25, 75, 4, "Nesprávně zadaný čas měření přiblízení (5 - 255)"},
  };
  for (const Case& c : cases) {
    dialog->VypnutiEdit->setValue(c.offPercent);
    dialog->ZapnutiEdit->setValue(c.onPercent);
    dialog->DobaEdit->setValue(c.measuring);
    dialogs.Clear();
    dialogs.AnswerNext(platform::ModalResult::mrOK);
    dialog->NastavitBtn->click();
    ASSERT_EQ(dialogs.Boxes().size(), 1u) << c.message;
    EXPECT_EQ(dialogs.Boxes()[0].text, c.message);
    EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
  }
  EXPECT_TRUE(ftdi->DeviceAt(0x12)->Writes().empty());
  EXPECT_EQ(usb->Requests(16), 0u);
  EXPECT_TRUE(dialog->Timer1->isActive());
}

TEST_F(PodsvetleniTest, TheGaugeShowsTheLiveValueAndGreysWhenTheUnitIsGone) {
  // The simulated unit reports 40 and 10. After a tick they appear as the gauge's maximum and
  // progress, and the gauge shows its live colours.
  usb->SetProximity(40, 10);
  OpenOnUsb();
  EXPECT_EQ(dialog->pos(), QPoint(300, 200)) << "its design place";
  TGauge3D* gauge = dialog->Gauge3D1;
  EXPECT_EQ(gauge->MaxValue(), 100);
  EXPECT_EQ(gauge->Progress(), 0);

  dialog->Timer1Timer();
  // A tick asks the unit with the two bytes 17, 17.
  EXPECT_BYTES((Bytes{17, 17}), ftdi->DeviceAt(0x12)->Written());
  EXPECT_EQ(gauge->MaxValue(), 40);
  EXPECT_EQ(gauge->Progress(), 10);
  EXPECT_EQ(gauge->BackColor(), QColor(0x00, 0x80, 0xFF));
  EXPECT_EQ(gauge->ForeColor(), QColor(0x00, 0xFF, 0x00));

  // A command of the editor is running: the tick leaves the link alone.
  {
    // While this command object exists, a tick does not touch the link. Progress stays 10 even
    // though the unit now reports 30.
    const TMainForm::DeviceCommand command(*form);
    usb->SetProximity(40, 30);
    dialog->Timer1Timer();
    EXPECT_EQ(gauge->Progress(), 10);
  }

  // Right after unplugging, the next tick only greys the background.
  ftdi->Unplug(0x12);
  dialog->Timer1Timer();
  EXPECT_EQ(gauge->BackColor(), QColor(0xC0, 0xC0, 0xC0));
  // The main window notices and closes the link: the gauge stays grey.
  form->DeviceListTimerTimer();
  ASSERT_FALSE(IsLinkOpen());
  dialog->Timer1Timer();
  EXPECT_EQ(gauge->BackColor(), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(gauge->ForeColor(), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(gauge->Progress(), 10);

  // Plugged back and chosen again: the next tick colours the gauge.
  ftdi->AddDevice(sim::kGatelUsbDescription, 0x12, usb);
  form->DeviceListTimerTimer();
  Select(sim::kGatelUsbDescription, cmGatelUsb);
  ASSERT_TRUE(IsLinkOpen());
  dialog->Timer1Timer();
  EXPECT_EQ(gauge->BackColor(), QColor(0x00, 0x80, 0xFF));
  EXPECT_EQ(gauge->Progress(), 30);

  // Hiding the dialog stops the poll timer.
  dialog->hide();
  EXPECT_FALSE(dialog->Timer1->isActive());
}

// The dialog open over an entry whose unit is not the one on USB (unit 5,
// locked): each tick asks who is there, and leaves unit 5 locked; a key file
// that gives no key is not told of at every tick, nor at all by the poll.
TEST_F(PodsvetleniTest, TheTickLeavesAnotherLockedUnitAsItWasAndShowsNoBox) {
  testing_support::TempFolder folder("podsvetleni");
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(folder.Dir());
  usbUnit->SetPassword("tajne");
  Select(sim::kGatelUsbDescription, cmGatelUsb);
  TSeznamZarizeni entry = NewGatelUsbUnit();
  entry.ID = 7;
  Show(std::move(entry));
  dialog->show();
  ASSERT_TRUE(dialog->Timer1->isActive());
  struct Case {
    const char* what;
    const char* key;
    unsigned grants;  // super mode granted at each tick
  };
  // A key file of three values grants nothing at any tick; the full key grants super mode once per
  // tick. In both cases the unit is out of super mode after every tick.
  const Case cases[] = {
      {"three values", "90,19,199", 0},
      {"the unit's key", "90,19,199,8,158,97,45,244,55,176,76,233,130,31,118,219", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream("SuperMode.txt") << c.key << "\r\n";
    for (int tick = 1; tick <= 3; ++tick) {
      SCOPED_TRACE(tick);
      const unsigned grants = usb->Grants();
      dialog->Timer1Timer();
      EXPECT_EQ(usb->Grants(), grants + c.grants);
      EXPECT_FALSE(usb->SuperMode()) << "unit 5 was left open";
    }
  }
  // Across all six ticks no box appears, no proximity request is sent, and the gauge stays grey.
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(usb->Requests(kV1Proximity), 0u) << "unit 5 was polled for unit 7";
  EXPECT_EQ(dialog->Gauge3D1->BackColor(), QColor(0xC0, 0xC0, 0xC0));
  std::filesystem::current_path(saved);
}

}  // namespace
