#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "app/ProgressUnit.h"
#include "app/Startup.h"
#include "dialogs/VlastnostiUnit.h"
#include "editing/WindowPlacement.h"
#include "cards/CteckaPN512Unit.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "gatel/v1/GatelUnit.h"
#include "readers/CteckaBTUnit.h"
#include "readers/CteckaQuiboUnit.h"
#include "readers/CteckaRFIDUnit.h"
#include "readers/HalvoUnit.h"
#include "readers/RozhraniCteckyServisUnit.h"
#include "readers/RozhraniCteckyUnit.h"

namespace {

// ---- The pixel density option ---------------------------------------------------------

TEST(PixelDensityOption, TakesFortyEightToSixHundredAndOtherwiseNinetySix) {
  struct Case {
    QStringList arguments;
    int dpi;
    const char* text;
  };
  const Case cases[] = {
      {{}, 96, ""},
      {{"-d", "48"}, 48, "48"},
      {{"--DPI", "600"}, 600, "600"},
      {{"--DPI=120"}, 120, "120"},
      {{"-d", "47"}, 96, "47"},
      {{"-d", "601"}, 96, "601"},
      {{"-d", "abc"}, 96, "abc"},
      {{"-d", "noset"}, 96, "noset"},
      {{"--unknown", "-d", "144"}, 144, "144"},
  };
  for (const Case& c : cases) {
    const QStringList arguments = QStringList{QStringLiteral("GatelReader")} + c.arguments;
    SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
    QString text;
    EXPECT_EQ(PixelDensityOption(arguments, &text), c.dpi);
    EXPECT_EQ(text.toStdString(), c.text);
  }
}

TEST(ScaleControl, ScalesPositionsAndSizesOfTheNamedControlsRecursively) {
  QWidget form;
  form.setObjectName(QStringLiteral("Form"));
  form.setGeometry(10, 20, 300, 200);
  auto* panel = new QWidget(&form);
  panel->setObjectName(QStringLiteral("Panel"));
  panel->setGeometry(4, 6, 100, 50);
  auto* label = new QLabel(panel);
  label->setObjectName(QStringLiteral("Label"));
  label->setGeometry(1, 2, 30, 10);
  auto* inside = new QWidget(panel);  // a composite's own part: left to its owner
  inside->setGeometry(5, 5, 10, 10);

  ScaleControl(&form, 48, ScreenDensity{96, 144, 120});

  EXPECT_EQ(form.geometry(), QRect(20, 60, 600, 600));
  EXPECT_EQ(panel->geometry(), QRect(8, 18, 200, 150));
  EXPECT_EQ(label->geometry(), QRect(2, 6, 60, 30));
  EXPECT_EQ(inside->geometry(), QRect(5, 5, 10, 10));

  ScaleControl(&form, 120, ScreenDensity{96, 144, 120});  // the screen's own density
  EXPECT_EQ(form.geometry(), QRect(20, 60, 600, 600));
}

// ---- The windows of the program --------------------------------------------------------

class ProgramWindowsTest : public MainFormTest {
 protected:
  ProgramWindows Create(QStringList options) {
    AudioLibraryName = kMissingAudioLibrary;
    dialogs.AnswerNext(platform::ModalResult::mrIgnore);
    ProgramWindows windows =
        CreateProgramWindows(QStringList{QStringLiteral("GatelReader")} + options);
    dialogs.Clear();
    return windows;
  }

  static std::vector<QSize> Sizes(const ProgramWindows& windows) {
    std::vector<QSize> sizes;
    for (const QWidget* form : windows.forms) sizes.push_back(form->size());
    return sizes;
  }
};

TEST_F(ProgramWindowsTest, CreatesTheTwentyNineWindowsInOrder) {
  struct Expected {
    const char* className;
    const char* objectName;
    const char* caption;
  };
  const Expected expected[] = {
      {"TMainForm", "MainForm", "Gatel Vorlen Reader"},
      {"TAddForm", "AddForm", "Přidat"},
      {"TProgressForm", "ProgressForm", "Pracuji"},
      {"TVlastnostiForm", "VlastnostiForm", "Ověření oprávnění"},
      {"TGatelForm", "GatelForm", "Jednotka Gatel"},
      {"TKartaForm", "KartaForm", "Vlastnosti karty"},
      {"TPodsvetleniForm", "PodsvetleniForm", "Podsvětlení"},
      {"TVorlenKonfigurator2SetForm", "VorlenKonfigurator2SetForm", "Nastavení konfigurátoru"},
      {"TGatel2015Form", "Gatel2015Form", "Jednotka Gatel v.2"},
      {"TKarta2015Form", "Karta2015Form", "Vlastnosti karty"},
      {"TBTWaitForm", "BTWaitForm", "Vyhledávám bluetooth"},
      {"TVyberDnuForm", "VyberDnuForm", "Výběr dnů"},
      {"TTextLogForm", "TextLogForm", "Záznamy"},
      {"TRozhraniCteckyForm", "RozhraniCteckyForm", "Rozhraní čtečky"},
      {"TKvalitaBTForm", "KvalitaBTForm", "Kvalita komunikace"},
      {"TRozhraniCteckyServisForm", "RozhraniCteckyServisForm", "Rozhraní čtečky - servis"},
      {"TMaskaForm", "MaskaForm", "MaskaForm"},
      {"TAboutForm", "AboutForm", "O programu"},
      {"TCteckaPN512Form", "CteckaPN512Form", "Čtecka PN512"},
      {"TPruvodceVytvorenimKartyForm", "PruvodceVytvorenimKartyForm", "Průvodce vytvořením karty"},
      {"TCteckaPN512ServisForm", "CteckaPN512ServisForm", "Čtečka PN512 servis"},
      {"TCteckaBTForm", "CteckaBTForm", "Čtečka Bluetooth"},
      {"TCteckaBTServisForm", "CteckaBTServisForm", "CteckaBTServisForm"},
      {"TNotaForm", "NotaForm", "NotaForm"},
      {"TVyberZvukuForm", "VyberZvukuForm", "Výběr zvuku"},
      {"TCteckaQuiboForm", "CteckaQuiboForm", "Čtečka Quibo"},
      {"TCteckaRFIDForm", "CteckaRFIDForm", "Čtečka RFID"},
      {"TSeznamCipuForm", "SeznamCipuForm", "Seznam čipů"},
      {"THalvoForm", "HalvoForm", "Halvo"},
  };
  const ProgramWindows windows = Create({});
  ASSERT_EQ(windows.forms.size(), std::size(expected));
  EXPECT_EQ(windows.forms[0], windows.mainForm.get());
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const QWidget* form = windows.forms[i];
    SCOPED_TRACE(expected[i].className);
    EXPECT_STREQ(form->metaObject()->className(), expected[i].className);
    EXPECT_EQ(form->objectName().toStdString(), expected[i].objectName);
    EXPECT_EQ(form->windowTitle().toStdString(), expected[i].caption);
    EXPECT_TRUE(form->isWindow());
    EXPECT_FALSE(form->isVisible());
  }
  // The windows are reachable the way the other windows call them.
  EXPECT_EQ(MainForm, windows.mainForm.get());
  EXPECT_EQ(ProgressForm, windows.forms[2]);
  EXPECT_EQ(GatelForm, windows.forms[4]);
  EXPECT_EQ(HalvoForm, windows.forms[28]);
}

// A test's progress recorder, installed before the windows, keeps recording:
// else every progress check of a test over the program's windows would pass
// without looking.
// A password shows as dots, in the clear only while it is typed, in every
// window that holds one.
TEST_F(ProgramWindowsTest, PasswordsShowOnlyWhileTheyAreEdited) {
  const ProgramWindows windows = Create({});
  std::vector<std::string> found;
  for (const QWidget* form : windows.forms) {
    for (const QLineEdit* edit : form->findChildren<QLineEdit*>()) {
      if (!edit->objectName().startsWith(QStringLiteral("Heslo"))) continue;
      const std::string where = (form->objectName() + '.' + edit->objectName()).toStdString();
      found.push_back(where);
      EXPECT_NE(edit->echoMode(), QLineEdit::Normal) << where;
    }
  }
  for (const char* window : {"GatelForm.HesloEdit", "Gatel2015Form.HesloEdit",
                             "RozhraniCteckyForm.HesloEdit", "VlastnostiForm.HesloEdit"}) {
    EXPECT_NE(std::find(found.begin(), found.end(), window), found.end()) << window;
  }
}

TEST_F(ProgramWindowsTest, TheProgressRecorderInstalledBeforeStaysInPlace) {
  const ProgramWindows windows = Create({});
  ASSERT_NE(ProgressForm, nullptr);
  EXPECT_EQ(&CurrentProgress(), &progress);
  CurrentProgress().SetText("Čtu zařízení");
  EXPECT_EQ(progress.Texts(), std::vector<std::string>{"Čtu zařízení"});
}

TEST_F(ProgramWindowsTest, TheOptionScalesTheFirstTenWindowsOnly) {
  const ScreenDensity screen = CurrentScreenDensity();
  const std::vector<QSize> design = Sizes(Create({QStringLiteral("-d"), QStringLiteral("noset")}));
  // A density the screen surely does not have.
  const int dpi = screen.overall == 48 ? 96 : 48;
  const std::vector<QSize> scaled = Sizes(Create({QStringLiteral("-d"), QString::number(dpi)}));
  ASSERT_EQ(scaled.size(), design.size());
  for (std::size_t i = 0; i < design.size(); ++i) {
    SCOPED_TRACE(i);
    const QSize expected =
        i < 10 ? QSize(design[i].width() * screen.x / dpi, design[i].height() * screen.y / dpi)
               : design[i];
    EXPECT_EQ(scaled[i], expected);
  }
}

TEST_F(ProgramWindowsTest, OutOfRangeOrMissingOptionsScaleFromNinetySix) {
  const ScreenDensity screen = CurrentScreenDensity();
  const std::vector<QSize> design = Sizes(Create({QStringLiteral("-d"), QStringLiteral("noset")}));
  for (const QStringList& options :
       {QStringList{}, QStringList{"-d", "47"}, QStringList{"--DPI", "601"}}) {
    SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
    const std::vector<QSize> sizes = Sizes(Create(options));
    // Windows made for 96 dpi shown on this screen.
    const QSize expected(design[1].width() * screen.x / 96, design[1].height() * screen.y / 96);
    EXPECT_EQ(sizes[1], screen.overall == 96 ? design[1] : expected);
    EXPECT_EQ(sizes.back(), design.back());
  }
}

// ---- Where the windows open -------------------------------------------------------------

// Windows whose forms give no place open centred over the main window, kept on
// its monitor; none lands in the monitor's corner because its form says 0, 0.
TEST_F(ProgramWindowsTest, WindowsWithoutADesignPlaceOpenCentredOverTheMainWindow) {
  const ProgramWindows windows = Create({});
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Off the monitor's centre, yet near enough that the smaller windows fit
  // around the main window's centre.
  windows.mainForm->resize(400, 300);
  windows.mainForm->show();
  const QSize mainSize = windows.mainForm->frameGeometry().size();
  windows.mainForm->move(area.center() + QPoint(40, 30) -
                         QPoint(mainSize.width() / 2, mainSize.height() / 2));
  const QPoint mainCentre = windows.mainForm->frameGeometry().center();
  ASSERT_NE(mainCentre, area.center());

  struct Case {
    QWidget* window;
    const char* name;
  };
  const Case cases[] = {
      {VlastnostiForm, "login dialog"},
      {RozhraniCteckyServisForm, "reader interface service window"},
      {RozhraniCteckyForm, "reader interface editor"},
      {Gatel2015Form, "Gatel 2015 editor"},
      {CteckaQuiboForm, "Quibo reader editor"},
      {CteckaBTForm, "Bluetooth reader editor"},
      {CteckaRFIDForm, "RFID reader editor"},
      {HalvoForm, "Halvo editor"},
      {CteckaPN512Form, "PN512 reader editor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.window->show();
    const QRect frame = c.window->frameGeometry();
    // Along each axis: centred over the main window where the window fits on
    // the monitor, else from the monitor's edge.
    if (frame.width() <= area.width()) {
      EXPECT_NEAR(frame.center().x(), mainCentre.x(), 1);
    } else {
      EXPECT_EQ(frame.left(), area.left());
    }
    if (frame.height() <= area.height()) {
      EXPECT_TRUE(frame.top() >= area.top() && frame.bottom() <= area.bottom()) << frame.top();
    } else {
      EXPECT_EQ(frame.top(), area.top());
    }
    c.window->hide();
  }
  // The two that fit wholly here sit exactly over the main window's centre.
  for (QWidget* window :
       {static_cast<QWidget*>(VlastnostiForm), static_cast<QWidget*>(CteckaQuiboForm)}) {
    window->show();
    EXPECT_NEAR(window->frameGeometry().center().y(), mainCentre.y(), 1)
        << window->objectName().toStdString();
    EXPECT_NE(window->pos(), area.topLeft());
    window->hide();
  }
}

TEST(WindowPlacement, AFormGivesItsPlaceThroughItsDesignProperties) {
  QWidget placed;
  placed.setProperty("DesignLeft", 470);
  placed.setProperty("DesignTop", 340);
  EXPECT_EQ(FormDesignPosition(&placed), QPoint(470, 340));
  QWidget unplaced;
  EXPECT_EQ(FormDesignPosition(&unplaced), std::nullopt);
}

}  // namespace
