// "Přidat z USB" opens a card reader attached to the PC beside the link and
// lends it the link's writers. With a Gatel unit chosen as the hardware, the
// reader still gets only its own exchange and the unit on the link nothing.
// The program's own windows on the `default` scenario, on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DirectRouteFixture.h"
#include "comm/D2XXUnit.h"
#include "comm/Link.h"
#include "sim/SimBluetooth.h"

namespace {

using namespace direct_route;

// The scenario's readers attached to the PC, each with a card on it.
constexpr std::uint32_t kUsbRfidLocation = 0x2014;
constexpr std::uint32_t kPn512Location = 0x2015;

enum class Reader { kPn512, kUsbRfid };

struct Case {
  const char* hardware;
  Reader reader;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.hardware;
  name = name == kGatelV1 ? "GatelV1" : name == kGatelV2 ? "GatelV2" : "Bluetooth";
  return name + (info.param.reader == Reader::kPn512 ? "Pn512" : "UsbRfid");
}

platform::TDateTime AprilMorning() {
  return *platform::TryEncodeDateTime(2024, 4, 3, 9, 5, 7, 0);
}

// The PN512 reader's whole exchange for one card, as it reads it on its own:
// the type query to address 1 [1, 1, 255, 7, 0, 9, sum], the read command 44
// with parameter 1 and, with the card taken, command 132 with parameter 5
// (short commands [3, 1, 255, 8, command, command, parameter, sum]).
std::vector<Bytes> Pn512Exchange() {
  const std::vector<std::string> lines = {
      "Message:0101FF07000911\n",
      "Message:0301FF082C2C0164\n",
      "Message:0301FF0884840518\n",
  };
  std::vector<Bytes> writes;
  for (const std::string& line : lines) writes.emplace_back(line.begin(), line.end());
  return writes;
}

class UsbReaderRouteTest : public DirectRouteFixture, public ::testing::WithParamInterface<Case> {
 protected:
  static sim::SimFtdiDriver& Driver() { return dynamic_cast<sim::SimFtdiDriver&>(platform::Ftdi()); }
  static sim::SimUnit& UnitOn(const std::string& hardware) {
    if (hardware == kGatelV1) return Unit5();
    if (hardware == kGatelV2) return Unit20();
    return Unit21();
  }
  // Everything the unit on the link was sent.
  static std::vector<Bytes> SentToUnitOn(const std::string& hardware) {
    if (hardware == kGatelV1) return Driver().DeviceAt(kGatelV1Location)->Writes();
    if (hardware == kGatelV2) return Driver().DeviceAt(kGatelV2Location)->Writes();
    auto& radio = dynamic_cast<sim::SimBluetooth&>(platform::TheBluetooth());
    return radio.DeviceAt(kRadio21)->Sends();
  }
  static void ClearSentToUnits() {
    Driver().DeviceAt(kGatelV1Location)->ClearWritten();
    Driver().DeviceAt(kGatelV2Location)->ClearWritten();
    dynamic_cast<sim::SimBluetooth&>(platform::TheBluetooth()).DeviceAt(kRadio21)->ClearReceived();
  }

  // The Gatel 2015 editor over the chosen hardware: the unit on the link's own
  // entry where it is a Gatel 2015 unit, else one listed by a search of the bus.
  void OpenEditorOn(const std::string& hardware) {
    if (hardware == kBluetooth) {
      SearchBluetooth();
      OpenFirstLine();
    } else {
      Choose(hardware.c_str());
      List(hardware == kGatelV2 ? NewGatel2015UsbUnit(20, "Vstup USB")
                                : NewFoundUnit(12, dtGatel2015));
    }
    ASSERT_TRUE(Gatel2015Form->isVisible());
    dialogs.Clear();
  }

  // Role, type, ID and owner name of each card row.
  static std::vector<std::vector<std::string>> Rows() {
    std::vector<std::vector<std::string>> rows;
    for (const CardRow& row : Gatel2015Form->CardGrid()->Rows()) {
      rows.push_back({row.role, row.type, row.id, row.name});
    }
    return rows;
  }
};

TEST_P(UsbReaderRouteTest, PridatZUsbTakesTheReadersCardAndLeavesTheUnitOnTheLink) {
  const Case& c = GetParam();
  const bool pn512 = c.reader == Reader::kPn512;
  // The user has only this reader plugged in when choosing the hardware.
  Driver().Unplug(pn512 ? kUsbRfidLocation : kPn512Location);
  main->DeviceListTimerTimer();
  sim::SimFtdiDevice& reader = *Driver().DeviceAt(pn512 ? kPn512Location : kUsbRfidLocation);
  main->CurrentTime = AprilMorning;
  OpenEditorOn(c.hardware);
  std::vector<std::vector<std::string>> rows = Rows();
  rows.push_back(pn512 ? std::vector<std::string>{"Uživatel", "MiFare 1k", "DEADBEEF", "C 3.4 9:05.07"}
                       : std::vector<std::string>{"Uživatel", "RFID 125 kHz", "04F2A3B4C5",
                                                  "C 3.4 9:05.07"});
  const std::vector<Bytes> memory = Memories(UnitOn(c.hardware));
  ClearSentToUnits();
  reader.ClearWritten();
  const auto handle = FTHandle;

  Click(Gatel2015Form, "PridatZUSB");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Rows(), rows);
  EXPECT_EQ(reader.Writes(), pn512 ? Pn512Exchange() : std::vector<Bytes>{});
  EXPECT_EQ(SentToUnitOn(c.hardware), std::vector<Bytes>{});
  EXPECT_TRUE(Memories(UnitOn(c.hardware)) == memory) << "the unit on the link was written";
  EXPECT_EQ(FTHandle, handle);
  EXPECT_EQ(HexTextMode, 0);
}

INSTANTIATE_TEST_SUITE_P(EachDirectRoute, UsbReaderRouteTest,
                         ::testing::Values(Case{kGatelV1, Reader::kPn512},
                                           Case{kGatelV2, Reader::kPn512},
                                           Case{kBluetooth, Reader::kPn512},
                                           Case{kGatelV1, Reader::kUsbRfid},
                                           Case{kGatelV2, Reader::kUsbRfid},
                                           Case{kBluetooth, Reader::kUsbRfid}),
                         CaseName);

}  // namespace
