// What the reader, Halvo and PN512 editor windows share besides their login
// session: the entry they work on, the lists that show a number as an item,
// the number readers of their fields, help pages, sound buttons, the
// code-table files and the commands "Existuje" and "Přístup".
#pragma once

#include <QAbstractButton>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "data/UnitList.h"
#include "comm/CipherUnit.h"
#include "data/ReaderLists.h"
#include "editing/EditorServices.h"
#include "editing/FieldReaders.h"

class QComboBox;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace platform {
class TIniFile;
}

inline constexpr char kMsgLostSelection[] =
    "Došlo k neočekávané chybě:MainListBox ztratil vybranou položku";
inline constexpr char kMsgLostRecord[] =
    "Došlo k neočekávané chybě:Ztráta pointeru nebo neplatný typ";
inline constexpr char kMsgBadUnitId[] = "Chybně zadané ID (1-254)";
inline constexpr char kMsgSaveFailed[] = "Chyba při ukládání";
inline constexpr char kMsgDefaultConfigFailed[] = "Chyba při nastavení výchozí konfigurace";
inline constexpr char kCodeTableFileFilter[] = "Šifrovací tabulka|*.CodeTable";
inline constexpr char kCodeTableFileExt[] = "CodeTable";
constexpr std::int32_t kFirstUnitId = 1;
constexpr std::int32_t kLastUnitId = 254;

// The line selected in the main window's list, -1 when none is.
std::int32_t SelectedUnitIndex();
// Selects the line again after the list was rebuilt.
void SelectUnitLine(std::int32_t index);

// Entry `index` of the unit list; none when there is no such entry.
TSeznamZarizeni* UnitEntry(std::int32_t index);
// The entry's record when it holds one of kind R.
template <typename R>
R* UnitRecord(std::int32_t index) {
  TSeznamZarizeni* entry = UnitEntry(index);
  return entry ? std::get_if<R>(&entry->DataZarizeni) : nullptr;
}
// The main window shows the list again, line `index` selected.
void RefreshUnitLine(std::int32_t index);
// After a failed write: a unit that did not take the first block, which
// carries its new address, still answers at `startId`, and entry `index`
// takes that address back.
void KeepUnmovedAddress(std::int32_t index, std::int32_t startId, bool moved);
// The main window: the window a run from its list works in.
QWidget* MainWindow();
// The main window's opening of a unit for configuration (it reports its own
// failures); false without a main window.
bool StartUnitConfiguration(QWidget* window, std::int32_t id, std::int32_t kind,
                            std::string& password);
// True when the unit at `id` is in configuration mode, `password` then the
// one that worked (the main window's start); false without a main window.
bool StartConfigWithPassword(std::int32_t id, std::string& password);
// `body` runs as one of the main window's device commands, the work of
// `window` (the boxes it shows are that window's; whether it takes input
// meanwhile as EditorServices::OriginInput says).
void RunAsDeviceCommand(QWidget* window, const std::function<void()>& body,
                        EditorServices::OriginInput input = EditorServices::OriginInput::kTaken);
// True while one of the main window's device commands runs (a poll tick
// then does nothing).
bool DeviceCommandBusy();

// The selected entry when it is of `kind` and holds a record of that kind;
// otherwise the matching "unexpected error" box (Abort) and `window` closes.
std::optional<std::int32_t> SelectedEntryOfKind(QWidget* window, std::int32_t kind);

// The coded lists and the number readers of the fields are in
// editing/FieldReaders.h.

// How a kind reads the bus address in its "IDEdit".
struct UnitIdRule {
  std::int32_t max = kLastUnitId;
  const char* message = kMsgBadUnitId;
  // Whether a bad or taken address moves the focus to the field.
  bool focus = true;
};
// The address typed in `edit` for entry `index`: a whole number from 1 to
// the rule's max, else the rule's message; and no other entry's address,
// else the unit list says so.
bool ReadUnitIdField(QLineEdit* edit, std::int32_t index, const UnitIdRule& rule, std::int32_t& id);

// ---- Window services -------------------------------------------------------------

// The help page folder + "/" + page + ".html".
void OpenEditorHelp(QWidget* window, const std::string& folder, const std::string& page);
// The sound-choice dialog placed at the edit, preselected with its number;
// OK puts the chosen number into the edit.
void ChooseSoundFor(QLineEdit* edit);

// The help page named by the caption of the tab `tabs` shows.
void OpenTabHelp(QWidget* window, const QTabWidget* tabs, const std::string& folder);

// Each button runs its handler on the window.
template <typename Window>
void ConnectButtons(
    Window* window,
    std::initializer_list<std::pair<QAbstractButton*, void (Window::*)()>> buttons) {
  for (const auto& [button, handler] : buttons) {
    QObject::connect(button, &QAbstractButton::clicked, window, handler);
  }
}
// Each button chooses the sound of its edit (ChooseSoundFor).
void ConnectSoundButtons(QWidget* window,
                         std::initializer_list<std::pair<QAbstractButton*, QLineEdit*>> sounds);

// Two tables meet in an editor. The window shows and edits its record's
// table, which "Změnit" stores and a write gives the unit; showing a record,
// a ".CodeTable" or settings file and a successful read replace it. The
// unit's logins and enciphered transfers run under the entry's table, the
// one the unit holds as far as the list knows: that one is CurrentCodeTable.

// Showing a record: the selected entry's table becomes the current one,
// whatever the record carries, and the window's table `shown` the record's.
// A record whose table is not known yet (all zero) shows the entry's, so
// that writing it leaves the unit the table it has.
void ShowRecordTable(const CodeTableArray& recordTable, CodeTableArray& shown);

// "Šifrovací tabulka": a chosen ".CodeTable" file becomes `table`, the
// window's. A file that cannot be read says why, a short one is refused;
// either way the table stays.
void LoadCodeTableFile(CodeTableArray& table);
// "Uložit š. tabulku": the window's table as the whole file.
void SaveCodeTableFile(const CodeTableArray& table);

// "Otevřít" and "Uložit" of a kind's settings file: the file chosen in the
// dialog (its filter and default extension the kind's) goes to `use`;
// nothing happens when none was chosen.
void OpenSettingsFile(const char* filter, const char* ext,
                      const std::function<void(const std::string& path)>& use);
void SaveSettingsFile(const char* filter, const char* ext,
                      const std::function<void(const std::string& path)>& use);
// The settings written as the whole file at `path`; a failure says so and why.
void WriteSettingsFile(const std::string& path, const platform::TIniFile& ini);
// A settings file, or a list of permission names, is a few kilobytes; a file
// over this is no file of ours and is not read.
inline constexpr std::size_t kSettingsFileLimit = 1 << 20;
// The limit in force: kSettingsFileLimit unless a test set another.
std::size_t SettingsFileLimit();
void SetSettingsFileLimit(std::size_t bytes);
// The keys of the settings file at `path`, only they being kept; nothing,
// after the error box `notOurs`, when the file is over the limit, and after
// a box saying why when it cannot be read.
std::optional<platform::TIniFile> ReadSettingsFile(const std::string& path, const char* notOurs);

// "Existuje": the selected unit's type and firmware, reported by the check.
void CheckSelectedUnitExists(std::int32_t kind);

// "HW-ID": the number typed in `idEdit` (0 when it is none) becomes the
// address of the unit of `kind` whose jumper is set. Once the unit took it
// and the user let it join the list, the new entry (with a new record of
// its kind when it has none) is selected and `change` ("Změnit") runs.
void AssignTypedUnitId(const QLineEdit* idEdit, std::int32_t kind,
                       const std::function<void()>& change);

// "Přístup": after the jumper question, the selected unit's code table is
// cleared and the unit leaves configuration mode in every case.
void ClearSelectedUnitCodeTable(QWidget* window, std::int32_t kind);
