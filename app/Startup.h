// Start-up steps of the program: the simulator, the windows and the pixel
// density option.
#pragma once

#include <QStringList>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TMainForm;

// When GATELREADER_SIMULATOR names a scenario, the program talks to simulated
// devices instead of the real drivers. False (with `error` set) for a name
// the simulator does not know; true when the variable is unset or empty.
bool SetUpSimulatorFromEnvironment(std::string* error);

// The density the window layouts are taken to be designed for, unless the
// command line says otherwise.
inline constexpr int kDesignDpi = 96;
inline constexpr int kMinDpi = 48;
inline constexpr int kMaxDpi = 600;
// This option value leaves the windows as they are.
inline constexpr char kNoScaling[] = "noset";

// The text of the `d` / "DPI" option, kept until exit.
extern QString PixelDensityOptionText;

// The option's value from `arguments` (the program name first): 48 to 600 is
// taken, anything else and no option give 96. `text` receives the option's text.
int PixelDensityOption(const QStringList& arguments, QString* text);

struct ScreenDensity {
  int x;
  int y;
  int overall;
};
// The logical pixel density of the primary screen.
ScreenDensity CurrentScreenDensity();

// Moves and resizes the control and, recursively, the controls on it from
// `dpi` to the screen's density. Nothing when `dpi` is the screen's density.
void ScaleControl(QWidget* control, int dpi, const ScreenDensity& screen);
// ScaleControl for each of the forms.
void ScaleAllForms(const std::vector<QWidget*>& forms, int dpi, const ScreenDensity& screen);

// Every window of the program, all created at start.
struct ProgramWindows {
  std::unique_ptr<TMainForm> mainForm;  // owns the other windows
  std::vector<QWidget*> forms;          // in the order of creation, the main window first
};
// Creates the 29 windows in their order; between the tenth and the eleventh
// the pixel density option of `arguments` scales the windows made so far.
// Every line edit of the program keeps one line from then on
// (platform::KeepEveryLineEditOneLine).
ProgramWindows CreateProgramWindows(const QStringList& arguments);
