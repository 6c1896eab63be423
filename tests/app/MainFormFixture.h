// A main window on simulated hardware and the virtual clock, every message box
// scripted and the progress window recorded.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QStringList>
#include <memory>
#include <string>

#include "app/MainUnit.h"
#include "data/UnitList.h"
#include "comm/Link.h"
#include "platform/VirtualClock.h"
#include "sim/SimBluetooth.h"
#include "sim/SimFtdiDriver.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedDialogs.h"

// No sound library here, so that no test depends on the machine's audio.
inline constexpr char kMissingAudioLibrary[] = "/nonexistent/libportaudio.so.2";

// A device that takes whatever it is sent and never answers.
class SilentEndpoint : public sim::SimEndpoint {
 public:
  void OnWrite(const std::uint8_t*, std::size_t) override {}
};

class MainFormTest : public ::testing::Test {
 protected:
  void TearDown() override {
    form.reset();
    if (IsLinkOpen()) CloseLink();
    ConnectionMode = cmNone;
    UnitList.clear();
  }

  // The window as the program creates it; its sound box is answered.
  TMainForm& CreateForm() {
    AudioLibraryName = kMissingAudioLibrary;
    dialogs.AnswerNext(platform::ModalResult::mrIgnore);
    form = std::make_unique<TMainForm>();
    dialogs.Clear();
    return *form;
  }

  QStringList Entries() const {
    QStringList items;
    for (int i = 0; i < form->DeviceSelect->count(); ++i) items << form->DeviceSelect->itemText(i);
    return items;
  }

  platform::ScopedVirtualClock clock;
  sim::ScopedSimFtdi ftdi;
  sim::ScopedSimBluetooth radio;
  testing_support::ScriptedDialogs dialogs;
  testing_support::RecordingProgress progress;
  std::unique_ptr<TMainForm> form;
};
