#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <set>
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

// What of a window's texts does not fit the room its control gives it:
// labels, check boxes and radio buttons, group box titles, the column titles
// of its grids and the captions of its page tabs, as "window.control: text".
class ClippedTexts {
 public:
  explicit ClippedTexts(QWidget* window) : window_(window) {}

  // Looks at every control shown now.
  void Look() {
    for (QWidget* child : window_->findChildren<QWidget*>()) {
      if (!child->isVisibleTo(window_)) continue;
      if (auto* label = qobject_cast<QLabel*>(child)) LookAt(*label);
      if (auto* button = qobject_cast<QCheckBox*>(child)) LookAt(*button);
      if (auto* button = qobject_cast<QRadioButton*>(child)) LookAt(*button);
      if (auto* box = qobject_cast<QGroupBox*>(child)) LookAt(*box);
      if (auto* table = qobject_cast<QTableView*>(child)) LookAt(*table->horizontalHeader());
      if (auto* tree = qobject_cast<QTreeView*>(child)) LookAt(*tree->header());
      if (auto* bar = qobject_cast<QTabBar*>(child)) LookAt(*bar);
    }
  }
  const std::set<std::string>& Found() const { return found_; }

 private:
  void Clipped(const QWidget& control, const QString& text) {
    found_.insert((window_->objectName() + '.' + control.objectName() + ": " + text).toStdString());
  }
  void LookAt(const QLabel& label) {
    if (label.text().isEmpty() || label.wordWrap()) return;
    if (label.sizeHint().width() > label.width()) Clipped(label, label.text());
  }
  void LookAt(const QAbstractButton& button) {
    if (!button.text().isEmpty() && button.sizeHint().width() > button.width()) {
      Clipped(button, button.text());
    }
  }
  void LookAt(const QGroupBox& box) {
    if (box.title().isEmpty()) return;
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    const QRect room =
        box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    const int needed = box.fontMetrics().horizontalAdvance(box.title());
    if (room.left() + needed > box.width()) Clipped(box, box.title());
  }
  void LookAt(const QHeaderView& header) {
    if (header.isHidden()) return;
    for (int section = 0; section < header.count(); ++section) {
      // A column of no width is one the user is not meant to see.
      if (header.isSectionHidden(section) || header.sectionSize(section) == 0) continue;
      QStyleOptionHeader option;
      option.initFrom(&header);
      option.section = section;
      option.orientation = Qt::Horizontal;
      option.text = header.model()->headerData(section, Qt::Horizontal).toString();
      if (option.text.isEmpty()) continue;
      const QSize needed =
          header.style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &header);
      // The whole column in view, and its title within the column.
      const int left = header.sectionViewportPosition(section);
      const int right = left + header.sectionSize(section);
      if (needed.width() > header.sectionSize(section) || left < 0 ||
          right > header.viewport()->width()) {
        Clipped(*header.parentWidget(), option.text);
      }
    }
  }

  // A tab shows its caption whole when it has all the room it asks for and
  // lies where the bar shows it: not shortened with "…", not out of the bar or
  // under the scroll arrows.
  void LookAt(const QTabBar& bar) {
    const bool across =
        bar.shape() == QTabBar::RoundedNorth || bar.shape() == QTabBar::RoundedSouth ||
        bar.shape() == QTabBar::TriangularNorth || bar.shape() == QTabBar::TriangularSouth;
    QRect shown = bar.rect();
    for (const QToolButton* arrow : bar.findChildren<QToolButton*>()) {
      if (!arrow->isVisibleTo(&bar)) continue;
      if (across) {
        shown.setRight(std::min(shown.right(), arrow->geometry().left() - 1));
      } else {
        shown.setBottom(std::min(shown.bottom(), arrow->geometry().top() - 1));
      }
    }
    // A page control's own bar is named after the page control.
    const QWidget* control = qobject_cast<const QTabWidget*>(bar.parentWidget());
    if (control == nullptr) control = &bar;
    for (int tab = 0; tab < bar.count(); ++tab) {
      if (!bar.isTabVisible(tab)) continue;
      // A bar of this tab alone asks for just the room the tab wants.
      QTabBar alone;
      alone.setStyle(bar.style());
      alone.setFont(bar.font());
      alone.setShape(bar.shape());
      alone.setDocumentMode(bar.documentMode());
      alone.setIconSize(bar.iconSize());
      alone.addTab(bar.tabIcon(tab), bar.tabText(tab));
      const QSize wanted = alone.sizeHint();
      const QRect rect = bar.tabRect(tab);
      const bool roomy = across ? rect.width() >= wanted.width() : rect.height() >= wanted.height();
      if (!roomy || !shown.contains(rect)) Clipped(*control, bar.tabText(tab));
    }
  }

  QWidget* window_;
  std::set<std::string> found_;
};

// Every page of every window as the user sees it, at the size it opens at and
// at the smallest the user can shrink it to: no text is cut off.
TEST_F(ProgramWindowsTest, EveryWindowShowsItsTextsWhole) {
  struct Size {
    const char* name;
    QSize (*asked)(QSize opened);  // what is asked for; Qt gives no less than the minimum
  };
  const Size sizes[] = {
      {"as opened", [](QSize opened) { return opened; }},
      // As far as the user can drag it: Qt holds a window to its minimum size,
      // which its layout sets from what the controls need.
      {"smallest", [](QSize) { return QSize(1, 1); }},
  };
  const ProgramWindows windows = Create({});
  // The backlight dialog, shown without a link, says so.
  dialogs.AnswerNext(platform::ModalResult::mrAbort);
  std::set<std::string> clipped;
  for (QWidget* form : windows.forms) {
    form->show();
    QApplication::processEvents();
    const QSize opened = form->size();
    for (const Size& size : sizes) {
      ClippedTexts texts(form);
      const auto look = [&] {
        form->resize(size.asked(opened));
        QApplication::processEvents();
        texts.Look();
      };
      look();
      for (QTabWidget* tabs : form->findChildren<QTabWidget*>()) {
        for (int page = 0; page < tabs->count(); ++page) {
          tabs->setCurrentIndex(page);
          look();
        }
      }
      const std::string where = std::string(size.name) + " (" + std::to_string(form->width()) +
                                "x" + std::to_string(form->height()) + ") ";
      for (const std::string& text : texts.Found()) clipped.insert(where + text);
    }
    form->hide();
  }
  std::string list;
  for (const std::string& text : clipped) list += "\n  " + text;
  EXPECT_TRUE(clipped.empty()) << "cut off:" << list;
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
