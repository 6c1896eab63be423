// The PN512 editor opened from the main window's list on a simulated reader
// with the site's password, and the chip list and card wizard the card tools
// open from it.
#pragma once

#include <memory>

#include "ReaderEditorFixture.h"
#include "cards/CteckaPN512Unit.h"
#include "cards/PruvodceVytvorenimKartyUnit.h"
#include "cards/SeznamCipuUnit.h"
#include "platform/BuiltInDefaults.h"
#include "sim/Scenarios.h"
#include "sim/SimUnit.h"

namespace card_tools {

using Wizard = TPruvodceVytvorenimKartyForm;

inline constexpr std::uint8_t kAddress = 42;
inline constexpr char kPassword[] = "heslo-ctecky";

class CardToolsFixture : public ReaderEditorTest<TCteckaPN512Form, TCteckaPN512, CteckaPN512Form> {
 protected:
  void OpenReader(bool enciphered) {
    list = std::make_unique<TSeznamCipuForm>();
    SeznamCipuForm = list.get();
    wizard = std::make_unique<Wizard>();
    PruvodceVytvorenimKartyForm = wizard.get();
    unit = Add(dtCteckaPN512, kAddress);
    unit->SetEncipheredSession(enciphered);
    unit->Memory().Write(
        sim::MemorySpace::Flash, 0,
        sim::Pn512Image(kAddress, kPassword, platform::DefaultCodeTableBytes(), "Vchod PN512"));
    TSeznamZarizeni entry = NewAddedUnit(kAddress, dtCteckaPN512, "PN512");
    entry.Heslo = kPassword;
    Open({entry});
    Type("HesloEdit", kPassword);
    // The reader's table, as a read of the entry would make it current.
    CurrentCodeTable = platform::DefaultCodeTableBytes();
  }
  void TearDown() override {
    SeznamCipuForm = nullptr;
    PruvodceVytvorenimKartyForm = nullptr;
    wizard.reset();
    list.reset();
    ReaderEditorTest::TearDown();
  }

  std::shared_ptr<sim::SimUnit> unit;
  std::unique_ptr<TSeznamCipuForm> list;
  std::unique_ptr<Wizard> wizard;
};

}  // namespace card_tools
