// A Bluetooth reader at 43 on the simulated bus, its editor opened from the
// main window's list and its service console beside it.
#pragma once

#include <QTabWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ReaderEditorFixture.h"
#include "readers/CteckaBTServisUnit.h"
#include "readers/CteckaBTUnit.h"

class CteckaBTWindowTest : public ReaderEditorTest<TCteckaBTForm, TCteckaBT, CteckaBTForm> {
 protected:
  static constexpr std::uint8_t kAddress = 43;
  static constexpr char kPassword[] = "jine-heslo";

  void TearDown() override {
    servis.reset();
    CteckaBTServisForm = nullptr;
    ReaderEditorTest::TearDown();
  }

  void EditorMade() override {
    AccessPassword = kPassword;
    servis = std::make_unique<TCteckaBTServisForm>();
    CteckaBTServisForm = servis.get();
  }

  // The reader with its password and the site's code table, plain or
  // enciphered.
  std::shared_ptr<sim::SimUnit> Reader(bool enciphered = false) {
    auto unit = Add(dtCteckaBluetooth, kAddress);
    std::vector<std::uint8_t> eeprom(136, 0);
    eeprom[0] = kAddress;
    std::copy_n(kPassword, sizeof kPassword - 1, eeprom.begin() + 56);
    unit->Memory().Write(sim::MemorySpace::Eeprom, 0, eeprom);
    const auto table = platform::DefaultCodeTableBytes();
    std::vector<std::uint8_t> flash(table.begin(), table.end());
    flash.resize(flash.size() + 16, 0xFF);
    unit->Memory().Write(sim::MemorySpace::Flash, 0, flash);
    unit->SetEncipheredSession(enciphered);
    return unit;
  }

  static TSeznamZarizeni Entry() {
    TSeznamZarizeni entry = NewAddedUnit(kAddress, dtCteckaBluetooth, "Brána");
    entry.Heslo = kPassword;
    std::get<TCteckaBT>(entry.DataZarizeni).Heslo = kPassword;
    return entry;
  }

  void ShowTab(const char* sheet) {
    auto* tabs = Find<QTabWidget>("PageControl1");
    tabs->setCurrentWidget(editor->findChild<QWidget*>(sheet));
  }

  // The packets the PC put on the bus from `from` on.
  std::vector<sim::Packet> PacketsSince(std::size_t from) const {
    std::vector<sim::Packet> packets;
    const auto& sent = configurator->BusPackets();
    for (std::size_t i = from; i < sent.size(); ++i) packets.push_back(sent[i].packet);
    return packets;
  }
  // How many packets of `type` with command `command` (byte 5) the PC sent.
  std::size_t CountSent(std::uint8_t type, std::uint8_t command) const {
    const auto& sent = configurator->BusPackets();
    return static_cast<std::size_t>(std::count_if(sent.begin(), sent.end(), [&](const auto& s) {
      return s.packet.size() > 5 && s.packet[0] == type && s.packet[5] == command;
    }));
  }

  std::unique_ptr<TCteckaBTServisForm> servis;
};
