/*
 * Sets up the program at start: an optional simulator scenario from the environment, the pixel
 * density option from the command line, and every window of the program. CreateProgramWindows
 * makes each form a child of the main form and records it both in its global pointer and in
 * ProgramWindows::forms, in creation order. Only the forms made before the density option is read
 * are scaled. ScaleControl walks a widget tree and rescales geometry in proportion from the design
 * density to the primary screen's logical density.
 */
#include "app/Startup.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

#include "app/AboutUnit.h"
#include "app/AddUnit.h"
#include "app/BTWaitUnit.h"
#include "dialogs/KvalitaBTUnit.h"
#include "app/MainUnit.h"
#include "dialogs/MaskaUnit.h"
#include "app/NastaveniKonf2Unit.h"
#include "dialogs/NotaUnit.h"
#include "app/ProgressUnit.h"
#include "app/TextLogUnit.h"
#include "dialogs/VlastnostiUnit.h"
#include "dialogs/VyberDnuUnit.h"
#include "dialogs/VyberZvukuUnit.h"
#include "cards/CteckaPN512ServisUnit.h"
#include "cards/CteckaPN512Unit.h"
#include "cards/PruvodceVytvorenimKartyUnit.h"
#include "cards/SeznamCipuUnit.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "gatel/v1/GatelUnit.h"
#include "gatel/v2015/Karta2015Unit.h"
#include "gatel/v1/KartaUnit.h"
#include "gatel/v1/PodsvetleniUnit.h"
#include "platform/OneLineEdits.h"
#include "platform/PascalConv.h"
#include "readers/CteckaBTServisUnit.h"
#include "readers/CteckaBTUnit.h"
#include "readers/CteckaQuiboUnit.h"
#include "readers/CteckaRFIDUnit.h"
#include "readers/HalvoUnit.h"
#include "readers/RozhraniCteckyServisUnit.h"
#include "readers/RozhraniCteckyUnit.h"
#include "sim/Scenarios.h"

// Set by CreateProgramWindows through PixelDensityOption; stays empty when the option is absent.
QString PixelDensityOptionText;

bool SetUpSimulatorFromEnvironment(std::string* error) {
  const char* value = std::getenv("GATELREADER_SIMULATOR");
  // Unset or empty means no simulator, and that is not an error.
  if (!value || !*value) return true;
  if (sim::InstallScenario(value, nullptr)) return true;
  if (error) {
    *error =
        "GATELREADER_SIMULATOR: unknown scenario \"" + std::string(value) + "\"; known scenarios:";
    // The message lists every known scenario name, each one preceded by a space.
    for (const std::string& name : sim::ScenarioNames()) *error += " " + name;
  }
  return false;
}

int PixelDensityOption(const QStringList& arguments, QString* text) {
  QCommandLineParser parser;
  const QCommandLineOption option({QStringLiteral("d"), QStringLiteral("DPI")},
                                  QStringLiteral("Pixel density the windows are designed for."),
                                  QStringLiteral("dpi"));
  parser.addOption(option);
  // Options that are not ours are not ours to judge.
  parser.parse(arguments);
  const QString value = parser.value(option);
  if (text) *text = value;
  if (value.isEmpty()) return kDesignDpi;
  // Text that is not a number falls back to 96; "120" gives 120, while "700" parses but fails the
  // range check below and also gives 96.
  const std::int32_t dpi = platform::StrToIntDef(value.toStdString(), kDesignDpi);
  return dpi < kMinDpi || dpi > kMaxDpi ? kDesignDpi : dpi;
}

ScreenDensity CurrentScreenDensity() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen all three values are the design density, so scaling at the default 96
  // does nothing.
  if (!screen) return {kDesignDpi, kDesignDpi, kDesignDpi};
  return {qRound(screen->logicalDotsPerInchX()), qRound(screen->logicalDotsPerInchY()),
          qRound(screen->logicalDotsPerInch())};
}

void ScaleControl(QWidget* control, int dpi, const ScreenDensity& screen) {
  // Only the overall density is compared; x and y are used for the arithmetic.
  if (dpi == screen.overall) return;
  const QRect r = control->geometry();
  // Integer arithmetic, multiplying before dividing; from 96 to a 144 screen, left 10 and width
  // 200 become 15 and 300.
  control->setGeometry(r.left() * screen.x / dpi, r.top() * screen.y / dpi,
                       r.width() * screen.x / dpi, r.height() * screen.y / dpi);
  for (QObject* child : control->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    // Other windows are forms of their own; unnamed and "qt_" children are
    // the insides of Qt's composite widgets, which place them themselves.
    if (!widget || widget->isWindow() || widget->objectName().isEmpty() ||
        widget->objectName().startsWith(QLatin1String("qt_"))) {
      continue;
    }
    ScaleControl(widget, dpi, screen);
  }
}

void ScaleAllForms(const std::vector<QWidget*>& forms, int dpi, const ScreenDensity& screen) {
  if (dpi == screen.overall) return;
  for (QWidget* form : forms) ScaleControl(form, dpi, screen);
}

namespace {

template <typename Form>
Form* CreateForm(ProgramWindows& windows, Form*& global) {
  // Qt's parent-child ownership ties the form to the main form, which deletes it; the global and
  // the list only refer to it.
  global = new Form(windows.mainForm.get());
  windows.forms.push_back(global);
  return global;
}

}  // namespace

ProgramWindows CreateProgramWindows(const QStringList& arguments) {
  // Runs before any form exists, so every line edit created below is covered.
  platform::KeepEveryLineEditOneLine();
  ProgramWindows windows;
  windows.mainForm = std::make_unique<TMainForm>();
  windows.forms.push_back(windows.mainForm.get());
  CreateForm(windows, AddForm);
  // The progress form comes from its own factory rather than CreateForm, so it is added by hand to
  // keep the list in creation order and include it in scaling.
  CreateProgressForm(windows.mainForm.get());
  windows.forms.push_back(ProgressForm);
  CreateForm(windows, VlastnostiForm);
  CreateForm(windows, GatelForm);
  CreateForm(windows, KartaForm);
  CreateForm(windows, PodsvetleniForm);
  CreateForm(windows, VorlenKonfigurator2SetForm);
  CreateForm(windows, Gatel2015Form);
  CreateForm(windows, Karta2015Form);

  // The option is read only here, so the forms created after this point keep their designed
  // geometry.
  const int dpi = PixelDensityOption(arguments, &PixelDensityOptionText);
  // "noset" skips scaling entirely, whereas any other unusable text still scales from 96.
  if (PixelDensityOptionText != QLatin1String(kNoScaling)) {
    ScaleAllForms(windows.forms, dpi, CurrentScreenDensity());
  }

  CreateForm(windows, BTWaitForm);
  CreateForm(windows, VyberDnuForm);
  CreateForm(windows, TextLogForm);
  CreateForm(windows, RozhraniCteckyForm);
  CreateForm(windows, KvalitaBTForm);
  CreateForm(windows, RozhraniCteckyServisForm);
  CreateForm(windows, MaskaForm);
  CreateForm(windows, AboutForm);
  CreateForm(windows, CteckaPN512Form);
  CreateForm(windows, PruvodceVytvorenimKartyForm);
  CreateForm(windows, CteckaPN512ServisForm);
  CreateForm(windows, CteckaBTForm);
  CreateForm(windows, CteckaBTServisForm);
  CreateForm(windows, NotaForm);
  CreateForm(windows, VyberZvukuForm);
  CreateForm(windows, CteckaQuiboForm);
  CreateForm(windows, CteckaRFIDForm);
  CreateForm(windows, SeznamCipuForm);
  CreateForm(windows, HalvoForm);
  return windows;
}
