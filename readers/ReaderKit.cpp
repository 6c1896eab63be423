/*
 * Shared helpers that the reader editors build on: lookups in the global UnitList, forwarding to
 * the current EditorServices, address checks, help and sound pickers, code-table files and
 * settings-file input and output. Helpers that need EditorServices check for it and return -1,
 * null or false, or do nothing, when there is none. UnitEntry and SelectedUnitIndex check indices
 * against UnitList's size; other helpers index UnitList directly only after getting a non-negative
 * index from SelectedUnitIndex.
 */
#include "readers/ReaderKit.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <array>
#include <variant>

#include "editing/EditorCommand.h"
#include "editing/FormValues.h"
#include "editing/EditorServices.h"
#include "data/UnitList.h"
#include "dialogs/VlastnostiUnit.h"
#include "dialogs/VyberZvukuUnit.h"
#include "comm/BusCommands.h"
#include "comm/EncipheredCommand.h"
#include "comm/Progress.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/PascalConv.h"
#include "platform/SafeFile.h"
#include "data/DeviceBlocks.h"
#include "data/FileReasons.h"
#include "data/ReaderImage.h"
#include "data/UnreadableFile.h"
#include "data/UnsavedFile.h"

namespace {

constexpr char kLoadCodeTableTitle[] = "Načíst šifrovací tabulku";
constexpr char kSaveCodeTableTitle[] = "Uložit šifrovací tabulku";

// Whether `record` is the kind's own record, not merely some record.
bool HoldsRecordOfKind(const DeviceRecord& record, std::int32_t kind) {
  // Kinds without a record give monostate and so never match. Otherwise only the variant
  // alternative is compared, not its contents.
  const DeviceRecord own = NewDeviceRecord(kind);
  return !std::holds_alternative<std::monostate>(own) && record.index() == own.index();
}

}  // namespace

std::int32_t SelectedUnitIndex() {
  const EditorServices* services = CurrentEditorServices();
  if (!services) return -1;
  const std::int32_t row = services->SelectedLine();
  // A row past the end of the list counts as no selection, the same as a negative row.
  if (row < 0 || static_cast<std::size_t>(row) >= UnitList.size()) return -1;
  return row;
}

void SelectUnitLine(std::int32_t index) {
  if (EditorServices* services = CurrentEditorServices()) services->SelectLine(index);
}

TSeznamZarizeni* UnitEntry(std::int32_t index) {
  // Returns null for any index outside the list, -1 included.
  if (index < 0 || static_cast<std::size_t>(index) >= UnitList.size()) return nullptr;
  return &UnitList[static_cast<std::size_t>(index)];
}

void RefreshUnitLine(std::int32_t index) {
  if (EditorServices* services = CurrentEditorServices()) services->RefreshUnitList();
  SelectUnitLine(index);
}

void KeepUnmovedAddress(std::int32_t index, std::int32_t startId, bool moved) {
  TSeznamZarizeni* entry = UnitEntry(index);
  // Does nothing when the unit moved, the entry is gone or it already holds startId, so the list
  // refreshes only after a real change.
  if (moved || !entry || entry->ID == startId) return;
  entry->ID = startId;
  RefreshUnitLine(index);
}

QWidget* MainWindow() {
  EditorServices* services = CurrentEditorServices();
  return services ? services->MainWindow() : nullptr;
}

bool StartUnitConfiguration(QWidget* window, std::int32_t id, std::int32_t kind,
                            std::string& password) {
  EditorServices* services = CurrentEditorServices();
  return services && services->StartUnitConfiguration(window, id, kind, password);
}

bool StartConfigWithPassword(std::int32_t id, std::string& password) {
  EditorServices* services = CurrentEditorServices();
  return services && services->StartConfigWithPassword(id, password);
}

void RunAsDeviceCommand(QWidget* window, const std::function<void()>& body,
                        EditorServices::OriginInput input) {
  if (!CurrentEditorServices()) return;
  // The command is held in a local, so it lasts exactly as long as body() runs.
  const auto command = HoldEditorDeviceCommand(window, input);
  body();
}

bool DeviceCommandBusy() {
  return CurrentEditorServices() && CurrentEditorServices()->DeviceCommandRunning();
}

std::optional<std::int32_t> SelectedEntryOfKind(QWidget* window, std::int32_t kind) {
  const std::int32_t index = SelectedUnitIndex();
  const char* text = nullptr;
  if (index < 0) {
    text = kMsgLostSelection;
  } else {
    const TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
    // Both the kind and the held record must match.
    if (entry.Typ == kind && HoldsRecordOfKind(entry.DataZarizeni, kind)) return index;
    text = kMsgLostRecord;
  }
  // No selection and a wrong entry give different messages; either way the editor window is
  // closed.
  platform::ShowMessage(text, platform::MsgKind::Error, platform::mbAbort);
  if (window) window->close();
  return std::nullopt;
}

bool ReadUnitIdField(QLineEdit* edit, std::int32_t index, const UnitIdRule& rule,
                     std::int32_t& id) {
  const auto number = platform::TryStrToInt(edit->text().toStdString());
  // Valid addresses run from kFirstUnitId to rule.max, both inclusive, and a text that is not a
  // number fails too. Only a number in range is checked against the other entries, and a true
  // result from CheckIDFree rejects it with no message from here.
  bool good = number && *number >= kFirstUnitId && *number <= rule.max;
  if (!good) {
    platform::ShowMessage(rule.message, platform::MsgKind::Error, platform::mbOK);
  } else {
    good = !CheckIDFree(index, *number);
  }
  if (!good) {
    // Focus moves to the edit only when the rule asks for it.
    if (rule.focus) FocusInvalidControl(edit);
    return false;
  }
  id = *number;
  return true;
}

void OpenEditorHelp(QWidget* window, const std::string& folder, const std::string& page) {
  // Help pages are found at folder/page.html; folder Halvo and page Main, for example, give
  // Halvo/Main.html.
  OpenHelpFile(window, folder + "/" + page + ".html");
}

void ChooseSoundFor(QLineEdit* edit) {
  // Only a chosen sound replaces the text, written as its number.
  if (const auto sound = ChooseSound(edit, edit->text())) edit->setText(QString::number(*sound));
}

void OpenTabHelp(QWidget* window, const QTabWidget* tabs, const std::string& folder) {
  OpenEditorHelp(window, folder, tabs->tabText(tabs->currentIndex()).toStdString());
}

void ConnectSoundButtons(QWidget* window,
                         std::initializer_list<std::pair<QAbstractButton*, QLineEdit*>> sounds) {
  for (const auto& [button, edit] : sounds) {
    QLineEdit* target = edit;
    // Each lambda captures its own edit pointer. Because window is the context object, Qt drops
    // the connection when window is destroyed.
    QObject::connect(button, &QAbstractButton::clicked, window,
                     [target] { ChooseSoundFor(target); });
  }
}

void ShowRecordTable(const CodeTableArray& recordTable, CodeTableArray& shown) {
  if (const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex())) {
    // The selected entry's table becomes current even when the record brings a table of its own.
    CurrentCodeTable = EntryCipherTable(entry->CodeTable);
  }
  const bool known =
      std::any_of(recordTable.begin(), recordTable.end(), [](std::uint8_t b) { return b != 0; });
  // A record table with any non-zero byte is shown as it is. One with no non-zero byte counts as
  // unknown, and the current table is shown instead.
  shown = known ? recordTable : CurrentCodeTable;
}

void LoadCodeTableFile(CodeTableArray& table) {
  std::string path;
  // Cancelling the dialog leaves the table untouched.
  if (!platform::ChooseFile(platform::FileDialogMode::Open, kLoadCodeTableTitle,
                            kCodeTableFileFilter, kCodeTableFileExt, path)) {
    return;
  }
  LoadChosenCodeTableFile(path, table);
}

void SaveCodeTableFile(const CodeTableArray& table) {
  std::string path;
  if (!platform::ChooseFile(platform::FileDialogMode::Save, kSaveCodeTableTitle,
                            kCodeTableFileFilter, kCodeTableFileExt, path)) {
    return;
  }
  platform::FileFailure failure;
  // A failed write is reported with the reason taken from the failure details.
  if (!WriteCodeTableFile(path, table, &failure)) {
    ShowUnsavedFile(kSavedCodeTable, path, FileReason(failure), kMsgSaveFailed);
  }
}

void OpenSettingsFile(const char* filter, const char* ext,
                      const std::function<void(const std::string& path)>& use) {
  std::string path;
  if (platform::ChooseFile(platform::FileDialogMode::Open, {}, filter, ext, path)) use(path);
}

void SaveSettingsFile(const char* filter, const char* ext,
                      const std::function<void(const std::string& path)>& use) {
  std::string path;
  if (platform::ChooseFile(platform::FileDialogMode::Save, {}, filter, ext, path)) use(path);
}

void WriteSettingsFile(const std::string& path, const platform::TIniFile& ini) {
  SaveWholeFile(kSavedSettings, path, ini.ToText());
}

namespace {
// The size limit for settings files, starting at kSettingsFileLimit; SetSettingsFileLimit changes
// it and ReadSettingsFile reads it.
std::size_t settingsFileLimit = kSettingsFileLimit;
}  // namespace

std::size_t SettingsFileLimit() {
  return settingsFileLimit;
}

void SetSettingsFileLimit(std::size_t bytes) {
  settingsFileLimit = bytes;
}

std::optional<platform::TIniFile> ReadSettingsFile(const std::string& path, const char* notOurs) {
  std::string text;
  platform::FileFailure failure;
  switch (platform::ReadFileAtMost(path, settingsFileLimit, text, failure)) {
    case platform::FileRead::kRead:
      break;
    case platform::FileRead::kTooLarge:
      // A file over the limit is reported with the caller's not-ours message rather than as a read
      // error.
      platform::ShowMessage(notOurs, platform::MsgKind::Error, platform::mbOK);
      return std::nullopt;
    case platform::FileRead::kFailed:
      // A failed read goes to ShowUnreadableFile with the path and the failure details.
      ShowUnreadableFile(path, failure, kSettingsUnchanged);
      return std::nullopt;
  }
  return platform::TIniFile::KeysFromText(std::move(text));
}

void CheckSelectedUnitExists(std::int32_t kind) {
  const std::int32_t index = SelectedUnitIndex();
  if (index < 0 || !CurrentEditorServices()) return;
  // The device command is held while the unit's type and version are checked.
  const auto command = HoldEditorDeviceCommand();
  CheckUnitTypeAndVersion(UnitList[static_cast<std::size_t>(index)].ID, kind, DeviceTypeName(kind));
}

void AssignTypedUnitId(const QLineEdit* idEdit, std::int32_t kind,
                       const std::function<void()>& change) {
  // Text that is not a number becomes 0, and AssignNewUnitID decides what to do with it.
  const std::int32_t id = platform::StrToIntDef(idEdit->text().toStdString(), 0);
  EditorServices* services = CurrentEditorServices();
  if (!services || !services->AssignNewUnitID(id, kind)) return;
  // The unit that took the address is the entry just appended.
  if (UnitList.empty()) return;
  const auto last = static_cast<std::int32_t>(UnitList.size()) - 1;
  TSeznamZarizeni& entry = UnitList.back();
  // An appended entry without a record gets a fresh one of the kind; SelectedEntryOfKind, which
  // Změnit uses, accepts only an entry holding its kind's record.
  if (std::holds_alternative<std::monostate>(entry.DataZarizeni)) {
    entry.DataZarizeni = NewDeviceRecord(kind);
  }
  // Selected before change() runs, since change() works on the selected entry.
  SelectUnitLine(last);
  change();
}

void ClearSelectedUnitCodeTable(QWidget* window, std::int32_t kind) {
  const std::int32_t index = SelectedUnitIndex();
  EditorServices* services = CurrentEditorServices();
  if (index < 0 || !services) return;
  // Nothing happens unless the user answers Yes to the warning.
  if (platform::ShowMessage("Opravdu chcete vymazat šifrovací tabulku a tím zpřístupnit "
                            "zařízení?\r\nSpojte pomocí jumperu na programovacím konektoru J1 "
                            "vývody 3 a 4, když jsou spojeny, klikněte na ANO",
                            platform::MsgKind::Warning, platform::mbYes | platform::mbNo,
                            "Zpřístupnit") != platform::ModalResult::mrYes) {
    return;
  }
  const std::int32_t id = UnitList[static_cast<std::size_t>(index)].ID;
  // Copied, because StartUnitConfiguration takes the password by non-const reference.
  std::string password = UnitList[static_cast<std::size_t>(index)].Heslo;
  EditorCommand command(*window);
  // The progress text is set before each step, so it names the step under way.
  CurrentProgress().SetText("Inicializuji");
  if (!services->StartUnitConfiguration(window, id, kind, password)) return;
  CurrentProgress().SetText("Odstraňuji");
  if (ClearUnitCodeTable(id) != brOK) {
    // On failure Restore runs before the error message is shown.
    command.Restore();
    platform::ShowMessage(kMsgDefaultConfigFailed, platform::MsgKind::Error, platform::mbOK);
  }
  // Leaves configuration mode whether or not the clear succeeded, but not when the unit never
  // entered it.
  LeaveConfigMode(id);
}
