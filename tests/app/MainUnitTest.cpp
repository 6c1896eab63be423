/*
 * Tests of the main window, built by the fixture on simulated FTDI and Bluetooth hardware and the
 * virtual clock. They cover its controls, captions, hints and menus, its start-up state and
 * sound-library boxes, and the help-file and closing boxes. They also cover the DeviceCommand
 * guard, which disables the device controls, stops the device-list timer while a command runs and
 * picks the window the work is for. Most tests build the window with CreateForm, queue answers to
 * the scripted message boxes before acting, and then compare the recorded boxes' texts, kinds and
 * buttons.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <string>

#include "MainFormFixture.h"
#include "app/ProgressUnit.h"
#include "dialogs/NotaUnit.h"
#include "comm/CipherUnit.h"
#include "comm/D2XXUnit.h"
#include "platform/BuiltInDefaults.h"
#include "sim/Scenarios.h"

namespace {

using platform::ModalResult;
using platform::MsgKind;
using testing_support::ShownBox;

// Looks up a child of the window by object name and type. A missing child is reported as a
// nonfatal failure carrying its name, and nullptr comes back, so the callers that go on to use the
// widget assert on it first.
template <typename Widget>
Widget* Find(const QObject* window, const char* name) {
  auto* widget = window->findChild<Widget*>(QString::fromLatin1(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// The working folder for one test.
class InFolder {
 public:
  // Makes a fresh temporary folder the process's working directory for as long as the object
  // lives, and restores the saved one in the destructor. Relative lookups made by the window, such
  // as help files and the super-mode file, therefore see an empty folder unless the test writes
  // into it.
  InFolder() : saved_(QDir::currentPath()) { QDir::setCurrent(folder_.path()); }
  ~InFolder() { QDir::setCurrent(saved_); }
  // Full path of a file inside the temporary folder, used to create files the window should find
  // by relative name.
  std::string Path(const char* name) const { return folder_.filePath(name).toStdString(); }

 private:
  // Declared before saved_, so it is built first and destroyed last, after the destructor body has
  // moved the working directory back out of it.
  QTemporaryDir folder_;
  QString saved_;
};

// ---- Controls and start-up state ----------------------------------------------------

TEST_F(MainFormTest, HasTheControlsCaptionsAndHintsOfTheDesign) {
  // Checks every control against the design's name, caption and hint; an empty hint means the
  // control must have no tooltip at all.
  TMainForm& main = CreateForm();
  EXPECT_EQ(main.objectName().toStdString(), "MainForm");
  EXPECT_EQ(main.windowTitle().toStdString(), "Gatel Vorlen Reader");

  struct Button {
    const char* name;
    const char* caption;
    const char* hint;
  };
  // Table of buttons. SCOPED_TRACE tags each failure with the button name, and the ASSERT ends the
  // test at the first missing button so that the null pointer is never read.
  for (const Button& b : std::initializer_list<Button>{
           {"ProhledatBtn", "Prohledat", ""},
           {"PristupBtn", "Přístup", ""},
           {"OpenButton", "Otevřít", ""},
           {"SaveBtn", "Uložit", ""},
           {"ZapsatBtn", "Zapsat", ""},
           {"AddBtn", "Přidat", ""},
           {"KonecKonfBtn", "Konec konfig.",
            "Posílá všem zařízením v seznamu příkaz pro ukončení konfigurace a návrat do "
            "provozního módu"},
           {"RemoveBtn", "Odebrat", ""},
           {"FirmwareBtn", "Firmware", "Update firmware pomocí USB kabelu"},
           {"HelpBtn", "&Nápověda", ""},
           {"NastaveniHWBtn", "Nastavení HW", ""},
           {"KonecBtn", "Konec", ""},
       }) {
    SCOPED_TRACE(b.name);
    const auto* button = Find<QPushButton>(&main, b.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), b.caption);
    EXPECT_EQ(button->toolTip().toStdString(), b.hint);
  }

  struct Box {
    const char* name;
    const char* caption;
    bool ticked;
    const char* hint;
  };
  // The ticked column fixes the start-up defaults: records and auto-end are off, and all the other
  // boxes are on.
  for (const Box& b : std::initializer_list<Box>{
           {"SearchCB", "Vyhledávat", true, "Vymaže tabulku prvků a prohledává je"},
           {"RecordCB", "Záznamy", false, "Načítat záznamy"},
           {"CardCB", "Karty", true, "Načítat karty"},
           {"ConfigCB", "Konfigurace", true, "Načítat konfiguraci"},
           {"StopCB", "Stop při chybě", true, "Zastaví se při chybě a ukáže chybové hlášení"},
           {"AutoKonecCB", "Auto konec konfig", false,
            "Automaticky ukončuje režim konfigurace po jakékoliv akci"},
       }) {
    SCOPED_TRACE(b.name);
    const auto* box = Find<QCheckBox>(&main, b.name);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), b.caption);
    EXPECT_EQ(box->isChecked(), b.ticked);
    EXPECT_EQ(box->toolTip().toStdString(), b.hint);
  }

  // Step3Label is checked without a text label, as the table has no Step3Text.
  for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
           {"InfoLabel", "Verze hardware"},
           {"PristupLabel", "Přístup - žádný"},
           {"Label1", "Seznam jednotek"},
           {"Step1Label", "1"},
           {"Step1Text", "Připojte zařízení (a zapněte napájení)"},
           {"Step2Label", "2"},
           {"Step2Text", "Vyberte hardware"},
           {"Step3Label", "3"},
           {"Step4Label", "4"},
           {"Step4Text", "V seznamu klikněte na zařízení"},
       }) {
    const auto* label = Find<QLabel>(&main, name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), text) << name;
  }
  EXPECT_NE(Find<QComboBox>(&main, "DeviceSelect"), nullptr);
  EXPECT_NE(Find<QListWidget>(&main, "Vypis"), nullptr);

  // The device-list timer ticks every 1000 ms and is already running once the constructor returns.
  const auto* timer = Find<QTimer>(&main, "DeviceListTimer");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 1000);
  EXPECT_TRUE(timer->isActive());
}

TEST_F(MainFormTest, HasTheMainMenuWithHelpAtTheRight) {
  TMainForm& main = CreateForm();
  // Joins the texts of the non-separator actions with '|', so that a whole menu's items and their
  // order compare as one string.
  auto titles = [](const QMenu* menu) {
    QStringList items;
    for (const QAction* action : menu->actions()) {
      if (!action->isSeparator()) items << action->text();
    }
    return items.join(QLatin1Char('|')).toStdString();
  };
  EXPECT_EQ(Find<QMenu>(&main, "SouborMI")->title().toStdString(), "Soubor");
  EXPECT_EQ(titles(Find<QMenu>(&main, "SouborMI")), "Otevřít|Uložit|Ukončit");
  EXPECT_EQ(Find<QMenu>(&main, "HardwareMI")->title().toStdString(), "Hardware");
  EXPECT_EQ(titles(Find<QMenu>(&main, "HardwareMI")),
            "Postupně prohledat a číst|Rychle prohledat|Rychle prohledat a číst|"
            "Přečíst prvky v seznamu|Zapsat|Nastavení HW|Firmware");
  const auto* help = Find<QMenu>(&main, "NapovedaMenu");
  EXPECT_EQ(help->title().toStdString(), "Nápověda");
  EXPECT_EQ(titles(help), "Nápověda|Změny v programu|O programu");
  // Help sits in the menu bar's right corner, not among the left menus.
  EXPECT_EQ(main.menuBar()->cornerWidget(Qt::TopRightCorner)->actions().value(0),
            help->menuAction());
  EXPECT_FALSE(main.menuBar()->actions().contains(help->menuAction()));
}

TEST_F(MainFormTest, StartsWithTheVersionTheDefaultsAndNoHardware) {
  // The globals are first set to wrong values so that the test proves the window's creation resets
  // them. A configurator device is also present, to show that creation does not open it.
  CurrentCodeTable.fill(0);
  AccessPassword = "left over";
  FTShowErrors = true;
  ConnectionMode = cmConfigurator;
  ftdi->AddDevice(sim::ConfiguratorRig::kDescription, 0x21, std::make_shared<SilentEndpoint>());

  TMainForm& main = CreateForm();

  // The version label must read as four dot-separated numbers after the prefix.
  EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Verze SW: \d+\.\d+\.\d+\.\d+$)"))
                  .match(main.VerLabel->text())
                  .hasMatch())
      << main.VerLabel->text().toStdString();
  EXPECT_EQ(CurrentCodeTable, platform::DefaultCodeTableBytes());
  EXPECT_EQ(DefaultCodeTable, platform::DefaultCodeTableBytes());
  EXPECT_EQ(AccessPassword, "mordune");
  EXPECT_FALSE(FTShowErrors);
  EXPECT_EQ((std::array{BuildYear, BuildMonth, BuildDay}), (std::array{2024, 6, 11}));
  // Nothing is opened before the first tick of the device-list timer.
  EXPECT_FALSE(IsLinkOpen());
  // No hardware is chosen yet: the selector shows no current entry.
  EXPECT_EQ(main.DeviceSelect->currentIndex(), -1);
}

TEST_F(MainFormTest, OffersBluetoothOnlyWithARadio) {
  // Both passes run in one fixture. The second CreateForm replaces the first window through the
  // unique_ptr, and the radio flag is set before each window is built.
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? "radio" : "no radio");
    radio->SetRadioPresent(present);
    TMainForm& main = CreateForm();
    EXPECT_EQ(main.BTRadioPresent, present);
    EXPECT_EQ(Entries(), present ? QStringList{QStringLiteral("Bluetooth")} : QStringList{});
    EXPECT_EQ(main.DeviceSelect->currentIndex(), -1);
    EXPECT_EQ(ConnectionMode, cmNone);
  }
}

// Each pass gets its own folder, so the key file written in the first pass is gone in the second.
// The caption is bold and red exactly when the file named by kSuperModeFileName is in the working
// folder.
TEST_F(MainFormTest, ListCaptionIsRedAndBoldWhenTheSuperModeFileExists) {
  for (const bool keyFile : {true, false}) {
    SCOPED_TRACE(keyFile ? "key file" : "no key file");
    InFolder folder;
    if (keyFile) std::ofstream(folder.Path(kSuperModeFileName)) << "1,2,3\n";
    TMainForm& main = CreateForm();
    EXPECT_EQ(main.Label1->font().bold(), keyFile);
    EXPECT_EQ(main.Label1->palette().color(QPalette::WindowText) == Qt::red, keyFile);
  }
}

// A missing library and a file that exists but cannot be loaded each give one error box with only
// Ignore. AudioState tells the two apart, and the device-list timer still starts afterwards.
TEST_F(MainFormTest, SoundProblemsGiveOneBoxWithIgnoreAndTheStartGoesOn) {
  InFolder folder;
  const std::string broken = folder.Path("libportaudio.so.2");
  std::ofstream(broken) << "not a library";
  struct Case {
    std::string library;
    std::string message;
    int audioState;  // 1: the file was there
  };
  for (const Case& c : {
           Case{kMissingAudioLibrary,
                std::string("Nemohu nalézt audio knihovnu ") + kMissingAudioLibrary, 0},
           Case{broken, "Nemohu načíst knihovnu " + broken + ", nebudou fungovat audio funkce", 1},
       }) {
    SCOPED_TRACE(c.library);
    AudioLibraryName = c.library;
    dialogs.AnswerNext(ModalResult::mrIgnore);
    // Built directly rather than with CreateForm, which clears the recorded boxes and would hide
    // the one under test.
    TMainForm main;
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, c.message);
    EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Error);
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbIgnore);
    EXPECT_EQ(AudioState, c.audioState);
    EXPECT_TRUE(main.DeviceListTimer->isActive());
    dialogs.Clear();
  }
}

// ---- Help ------------------------------------------------------------------------------

TEST_F(MainFormTest, MissingHelpFilesAreNamedInAPlainBox) {
  // Four OK answers cover the four boxes. The folder is entered after the window exists, so every
  // help file is looked up in an empty folder. The backslashed path passed to OpenHelpFile is
  // reported with forward slashes, and the help button and the help menu item both name the same
  // PDF.
  TMainForm& main = CreateForm();
  InFolder folder;
  for (int i = 0; i < 4; ++i) dialogs.AnswerNext(ModalResult::mrOK);
  main.HelpBtn->click();
  Find<QAction>(&main, "NapovedaMI")->trigger();
  Find<QAction>(&main, "ZmenyProgMI")->trigger();
  OpenHelpFile(&main, "Help\\CteckaBT\\Debug.html");
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{
                                 "Není soubor s nápovědou:Help/GatelReader.pdf",
                                 "Není soubor s nápovědou:Help/GatelReader.pdf",
                                 "Není soubor s nápovědou:Help/Changelog.html",
                                 "Není soubor s nápovědou:Help/CteckaBT/Debug.html",
                             }));
  for (const ShownBox& box : dialogs.Boxes()) {
    EXPECT_EQ(box.kind, MsgKind::None);
    EXPECT_EQ(box.buttons, platform::mbOK);
  }
}

// ---- Closing ---------------------------------------------------------------------------

TEST_F(MainFormTest, AsksToEndAccessOnlyWithHardwareAndUnits) {
  // The question comes only when hardware is connected and the unit list is not empty. Yes clicks
  // the end-configuration button; with no link open, that click finds the unit silent and asks
  // again, answered here with Abort, which gives two boxes. No gives one box and no click.
  struct Case {
    std::int32_t mode;
    bool units;
    std::optional<ModalResult> answer;  // nothing: no question
    bool endsConfiguration;
  };
  for (const Case& c : {
           Case{cmConfigurator, true, ModalResult::mrYes, true},
           Case{cmGatel2015Usb, true, ModalResult::mrNo, false},
           Case{cmConfigurator, false, std::nullopt, false},
           Case{cmNone, true, std::nullopt, false},
       }) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.units ? " with units" : ""));
    TMainForm& main = CreateForm();
    // Set after the window exists so that the value holds when close runs; TearDown puts it back
    // to cmNone.
    ConnectionMode = c.mode;
    UnitList.clear();
    if (c.units) UnitList.push_back(NewFoundUnit(3, 39));
    int ended = 0;
    // Counts clicks of the end-configuration button on this pass's window; it is how the test sees
    // whether closing ended configuration.
    QObject::connect(main.KonecKonfBtn, &QPushButton::clicked, [&] { ++ended; });
    if (c.answer) dialogs.AnswerNext(*c.answer);
    // No link is open: the end of configuration finds the unit silent and asks.
    if (c.endsConfiguration) dialogs.AnswerNext(ModalResult::mrAbort);

    // close() returning true means the window accepted the close in every case, whatever the
    // answer to the question.
    EXPECT_TRUE(main.close());

    if (c.answer) {
      ASSERT_EQ(dialogs.Boxes().size(), c.endsConfiguration ? 2u : 1u);
      EXPECT_EQ(dialogs.Boxes()[0].text, "Ukončit přístup?");
      EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Confirmation);
      EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbYes | platform::mbNo);
    } else {
      EXPECT_TRUE(dialogs.Boxes().empty());
    }
    EXPECT_EQ(ended, c.endsConfiguration ? 1 : 0);
    EXPECT_FALSE(main.DeviceListTimer->isActive());
    dialogs.Clear();
  }
}

// A real link is opened to the simulated device and a blank Bluetooth entry is added, so that
// closing can be seen to close the device and empty the inquiry list.
TEST_F(MainFormTest, ClosingClosesTheUsbLinkAndForgetsTheBluetoothDevices) {
  sim::SimFtdiDevice& device =
      ftdi->AddDevice(sim::ConfiguratorRig::kDescription, 0x21, std::make_shared<SilentEndpoint>());
  TMainForm& main = CreateForm();
  ASSERT_EQ(OpenLink(cmConfigurator, device.Location()), platform::kFtOk);
  main.BTInquiry.Devices.push_back(TDevice{});

  EXPECT_TRUE(main.close());

  EXPECT_FALSE(device.IsOpen());
  EXPECT_FALSE(IsLinkOpen());
  EXPECT_TRUE(main.BTInquiry.Devices.empty());
}

// ---- Re-entry --------------------------------------------------------------------------

TEST_F(MainFormTest, DeviceCommandsAreDisabledWhileOneRuns) {
  // Every control and menu action that starts device work; all of them must switch together.
  TMainForm& main = CreateForm();
  const std::vector<QWidget*> controls{main.DeviceSelect, main.ProhledatBtn,   main.PristupBtn,
                                       main.OpenButton,   main.SaveBtn,        main.ZapsatBtn,
                                       main.AddBtn,       main.KonecKonfBtn,   main.RemoveBtn,
                                       main.FirmwareBtn,  main.NastaveniHWBtn, main.Vypis};
  const std::vector<QAction*> items{Find<QAction>(&main, "OtevritMI"),
                                    Find<QAction>(&main, "UlozitMI"),
                                    Find<QAction>(&main, "PostupneCistMI"),
                                    Find<QAction>(&main, "RychleProhledatMI"),
                                    Find<QAction>(&main, "RychlePruhledatCistMI"),
                                    Find<QAction>(&main, "PrecistMI"),
                                    Find<QAction>(&main, "ZapsatMI"),
                                    Find<QAction>(&main, "NastaveniHWMI"),
                                    Find<QAction>(&main, "FirmwareMI")};
  auto allEnabled = [&](bool enabled) {
    for (QWidget* control : controls) {
      if (control->isEnabled() != enabled) return false;
    }
    for (QAction* item : items) {
      if (item->isEnabled() != enabled) return false;
    }
    return true;
  };
  {
    // Guards nest. Only the end of the outermost one turns the controls and the timer back on, and
    // while any guard lives, close is refused without asking anything.
    TMainForm::DeviceCommand outer(main);
    { TMainForm::DeviceCommand inner(main); }
    // The inner command ending must not let the others in again.
    EXPECT_TRUE(allEnabled(false));
    EXPECT_FALSE(main.DeviceListTimer->isActive());
    EXPECT_TRUE(main.DeviceCommandRunning());
    // A close while the command runs would end configuration and close the
    // link under it.
    EXPECT_FALSE(main.close());
    EXPECT_TRUE(dialogs.Boxes().empty());
  }
  // Once the outer guard ends, everything is enabled again and the device-list timer runs once
  // more.
  EXPECT_TRUE(allEnabled(true));
  EXPECT_TRUE(main.DeviceListTimer->isActive());
  EXPECT_FALSE(main.DeviceCommandRunning());
}

// Starting a command advances the virtual clock by at least kTimerOffPauseMs, so the pause costs
// the test no real time.
TEST_F(MainFormTest, ADeviceCommandWaitsAfterSwitchingTheTimerOff) {
  TMainForm& main = CreateForm();
  const std::uint32_t before = clock->Now();
  TMainForm::DeviceCommand command(main);
  EXPECT_GE(clock->Now() - before, kTimerOffPauseMs);
}

// The window the command's work is for: the one it runs for, also when that
// is not the active window; without one, the active window, the progress
// window standing for the window it is shown over and a window going away for
// the one it was opened over. The main window only when none is left.
TEST_F(MainFormTest, ADeviceCommandWorksForTheWindowItRunsFor) {
  TMainForm& main = CreateForm();
  main.show();
  CreateProgressForm(&main);
  QWidget editor(&main, Qt::Window);
  editor.show();
  QDialog closed(&editor);
  // Runs one command for the given origin and reads which window the progress form was given as
  // owner, before the command ends.
  auto workOf = [&](QWidget* origin) {
    const TMainForm::DeviceCommand command(main, origin);
    return ProgressForm->Owner();
  };

  main.activateWindow();
  QCoreApplication::processEvents();
  // The editor is given while the main window is active, and the editor is still chosen. The
  // dialog was never shown, so it stands for its parent, the editor. With no origin, the active
  // main window is chosen.
  EXPECT_EQ(workOf(&editor), &editor) << "the main window active";
  EXPECT_EQ(workOf(&closed), &editor) << "a dialog gone";
  EXPECT_EQ(workOf(nullptr), &main) << "none given";

  // Shows the progress window over the editor and makes it the active window. Its work is then
  // ended while it stays visible, so that the next command with no origin finds it active.
  ProgressForm->BeginWork(&editor);
  ProgressForm->ShowInFront();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), ProgressForm);
  ProgressForm->EndWork();
  EXPECT_EQ(workOf(nullptr), &editor) << "the progress window over the editor active";
  ProgressForm->hide();
  ProgressForm->EndWork();

  editor.hide();
  // A hidden editor no longer counts, and with nothing else left the main window is chosen.
  EXPECT_EQ(workOf(&editor), &main) << "the editor closed";
}

// PackDate gives year × 384 + month × 32 + day; 5 Dec 2011 is 772224 + 384 + 5 = 772613.
// IsDateBefore is true only when the packed date is strictly earlier than the given day, month and
// year: 4 Dec is earlier, while the same day and a later year are not.
TEST(TMainForm, ComparesPackedFirmwareDates) {
  EXPECT_EQ(PackDate(5, 12, 2011), 2011 * 384 + 12 * 32 + 5);
  EXPECT_TRUE(TMainForm::IsDateBefore(5, 12, PackDate(4, 12, 2011), 2011));
  EXPECT_FALSE(TMainForm::IsDateBefore(5, 12, PackDate(5, 12, 2011), 2011));
  EXPECT_FALSE(TMainForm::IsDateBefore(5, 12, PackDate(1, 1, 2012), 2011));
}

}  // namespace
