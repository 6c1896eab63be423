// The "Záznamy" tab of the Gatel 2015 editor: reading the unit's access
// records, the grid and its sort, the records file, and erasing the record
// memory ("Smazat záznamy" on the "Příkazy" tab).
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <tuple>

#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "comm/Configurator.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Memory.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/SuperMode.h"
#include "comm/UnitMemory.h"
#include "data/CsvFiles.h"
#include "data/Gatel2015Block.h"
#include "data/UnitList.h"
#include "data/UnitTexts.h"
#include "data/UnreadableFile.h"
#include "data/UnsavedFile.h"
#include "editing/EditorCommand.h"
#include "editing/EditorServices.h"
#include "editing/Login.h"
#include "editing/OpenLink.h"
#include "editing/WindowDisabling.h"
#include "gatel/shared/CsvFileDialogs.h"
#include "gatel/shared/RecordsModel.h"
#include "gatel/v2015/Gatel2015CardRows.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "ui_Gatel2015Unit.h"

// Date, type, reader, ID, name.
class TGatel2015RecordsModel : public TRecordsModel<5> {
 public:
  // Widths in pixels per column. ConnectRecords skips the 0, so the reader column keeps the view's
  // default width.
  static constexpr int kColumnWidths[kColumns] = {150, 130, 0, 130, 225};
  static constexpr std::size_t kReaderColumn = 2;

  explicit TGatel2015RecordsModel(QObject* parent)
      : TRecordsModel<5>({"Datum", "Typ", "Čtečka", "ID", "Jméno"}, parent) {}

 protected:
  // Column 4, and any index past 3, gives the name.
  std::string RecordText(const TPristup& p, std::size_t column) const override {
    switch (column) {
      case 0:
        return FormatRecordTime(p.Cas);
      case 1:
        return RecordTypeCardName(p.TypZaznamu, p.TypKarty);
      case kReaderColumn:
        return std::to_string(p.Ctecka);
      case 3:
        return p.ID;
      default:
        return p.Jmeno;
    }
  }
};

namespace {

using Row = TGatel2015RecordsModel::Row;

inline constexpr char kMsgNoRecordPermission[] = "Nemáte oprávnění pro čtení záznamů";
inline constexpr char kMsgReadInitFailed[] = "Chyba při inicializaci čtení dat";
inline constexpr char kMsgNoRights[] = "Nemáte oprávnění";

constexpr std::int32_t kRecordsLevel = 1;
constexpr std::int32_t kConfigLevel = 5;
constexpr std::int32_t kBusLevelBits = 0x0F;
constexpr std::int32_t kRecordTries = 5;
constexpr std::int32_t kEraseMsPerStep = 100;
constexpr std::int32_t kMemSizeBlock = 32;
// Start of the 32-byte-aligned block that holds the memory-size byte: kConfigAddress2015 plus
// kMemSize rounded down to a multiple of 32. For an offset of 70 the block starts 64 past the
// configuration, and the byte is at index 6.
constexpr std::int32_t kMemSizeBlockStart =
    kConfigAddress2015 +
    static_cast<std::int32_t>(block2015::kMemSize) / kMemSizeBlock * kMemSizeBlock;

using platform::ShowError;

// The records file holds a row as date; type; ID; name; reader.
constexpr std::array<std::size_t, 5> kFileField = {0, 1, 4, 2, 3};

// Keeps the row count and moves every cell of each row to its file field.
std::vector<Row> ToFileOrder(const std::vector<Row>& rows) {
  std::vector<Row> file(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < kFileField.size(); ++c) file[r][kFileField[c]] = rows[r][c];
  }
  return file;
}

// The inverse of ToFileOrder. Field kFileField[c] returns to column c, so a round trip gives back
// the same rows.
std::vector<Row> FromFileOrder(const std::vector<Row>& file) {
  std::vector<Row> rows(file.size());
  for (std::size_t r = 0; r < file.size(); ++r) {
    for (std::size_t c = 0; c < kFileField.size(); ++c) rows[r][c] = file[r][kFileField[c]];
  }
  return rows;
}

// The main window stays disabled while a unit's records are read, and has
// its focus back afterwards.
class MainWindowDisabled {
 public:
  // Keeps the focus and disables only the main window. ProcessMessages lets the disabled state
  // take effect before the read starts. Nothing happens to a window that services do not provide.
  MainWindowDisabled() {
    if (QWidget* main = MainWindow()) {
      focus_.emplace(*main);
      DisableWindowOnly(*main);
    }
    platform::ProcessMessages();
  }
  ~MainWindowDisabled() {
    // Re-enables whatever main window services give at destruction, then restores the kept focus.
    if (QWidget* main = MainWindow()) main->setEnabled(true);
    if (focus_) focus_->Restore();
  }
  MainWindowDisabled(const MainWindowDisabled&) = delete;
  MainWindowDisabled& operator=(const MainWindowDisabled&) = delete;

 private:
  static QWidget* MainWindow() {
    return CurrentEditorServices() ? CurrentEditorServices()->MainWindow() : nullptr;
  }

  std::optional<KeptFocus> focus_;
};

// A date cell's day and time; nothing when the text does not read as one.
std::optional<std::tuple<int, int, int, int, int, int>> RecordDateTimeKey(const std::string& text) {
  // Parses "d.m.y", optionally followed by " h:m" and ":s". Time parts that are missing stay 0, so
  // "d.m.y 14:07" gives (y, m, d, 14, 7, 0).
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  char dot1 = 0, dot2 = 0;
  int used = 0;
  // %c takes any single character, so the separators are checked afterwards. %n gives the
  // characters consumed, so rest starts right after the year.
  if (std::sscanf(text.c_str(), "%d%c%d%c%d%n", &day, &dot1, &month, &dot2, &year, &used) != 5 ||
      dot1 != '.' || dot2 != '.') {
    return std::nullopt;
  }
  const std::string rest = text.substr(static_cast<std::size_t>(used));
  if (!rest.empty()) {
    char colon = 0;
    int more = 0;
    const int n = std::sscanf(rest.c_str(), " %d%c%d%n", &hour, &colon, &minute, &more);
    if (n != 3 || colon != ':') return std::nullopt;
    const std::string tail = rest.substr(static_cast<std::size_t>(more));
    // Text after the minutes must begin with ":" and a number. Anything after the seconds is
    // ignored.
    if (!tail.empty() && (std::sscanf(tail.c_str(), ":%d", &second) != 1)) return std::nullopt;
  }
  // The day is checked only against 1 to 31, with no check per month, so "31.2.y" passes. The year
  // is not checked at all.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  // The year comes first so that comparing tuples gives chronological order.
  return std::tuple(year, month, day, hour, minute, second);
}

// Rows by the dates of column 0: a quicksort whose pivot is the middle row's
// text; two cells that both read as dates compare as dates, any other pair
// as texts. The pivot is held as a copy, so a scan always stops at it.
void SortRecordRows(std::vector<Row>& rows, std::ptrdiff_t first, std::ptrdiff_t last) {
  while (first < last) {
    const std::string pivot = rows[static_cast<std::size_t>((first + last) / 2)][0];
    const auto pivotDate = RecordDateTimeKey(pivot);
    const auto below = [&](const std::string& cell) {
      // With a date pivot, a cell that does not read as a date is compared with the pivot as text.
      // With a text pivot, every cell is compared as text.
      const auto date = pivotDate ? RecordDateTimeKey(cell) : std::nullopt;
      return date ? *date < *pivotDate : cell < pivot;
    };
    const auto above = [&](const std::string& cell) {
      const auto date = pivotDate ? RecordDateTimeKey(cell) : std::nullopt;
      return date ? *pivotDate < *date : pivot < cell;
    };
    std::ptrdiff_t i = first;
    std::ptrdiff_t j = last;
    // Hoare partition. i stops at the first cell not below the pivot and j at the first not above
    // it. Swapping and stepping leaves rows before i not above the pivot and rows after j not
    // below it.
    do {
      while (below(rows[static_cast<std::size_t>(i)][0])) ++i;
      while (above(rows[static_cast<std::size_t>(j)][0])) --j;
      if (i <= j) {
        std::swap(rows[static_cast<std::size_t>(i)], rows[static_cast<std::size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    // The smaller part by recursion, the larger in this loop: the depth stays low.
    if (j - first < last - i) {
      if (first < j) SortRecordRows(rows, first, j);
      first = i;
    } else {
      if (i < last) SortRecordRows(rows, i, last);
      last = j;
    }
  }
}

}  // namespace

// ---- Sorting ---------------------------------------------------------------------------

void TGatel2015Form::PristupSGHeaderClick(int column) {
  // Sorts a copy of the model's rows and hands the result back with SetRows.
  std::vector<Row> rows = Records->Rows();
  // Column 0 uses the date quicksort, which is not stable. Other columns use a stable text sort,
  // so equal cells keep their earlier order. Out-of-range columns leave the grid unchanged.
  if (column == 0) {
    if (!rows.empty()) SortRecordRows(rows, 0, static_cast<std::ptrdiff_t>(rows.size()) - 1);
  } else if (column > 0 && column < TGatel2015RecordsModel::kColumns) {
    const auto c = static_cast<std::size_t>(column);
    std::stable_sort(rows.begin(), rows.end(),
                     [c](const Row& a, const Row& b) { return a[c] < b[c]; });
  } else {
    return;
  }
  Records->SetRows(std::move(rows));
}

// ---- The grid --------------------------------------------------------------------------

void TGatel2015Form::ConnectRecords() {
  // The model is parented to the form, which owns it.
  Records = new TGatel2015RecordsModel(this);
  ui->PristupSG->setModel(Records);
  ui->PristupSG->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int c = 0; c < TGatel2015RecordsModel::kColumns; ++c) {
    if (TGatel2015RecordsModel::kColumnWidths[c] > 0) {
      ui->PristupSG->setColumnWidth(c, TGatel2015RecordsModel::kColumnWidths[c]);
    }
  }
  QFont font = ui->PristupSG->font();
  font.setPixelSize(13);
  ui->PristupSG->setFont(font);
  // A header click sorts by that column, through PristupSGHeaderClick.
  connect(ui->PristupSG->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { PristupSGHeaderClick(column); });
  connect(ui->PrecistZaznamyBtn, &QPushButton::clicked, this, [this] { PrecistZaznamyBtnClick(); });
  connect(ui->UlozitZaznamyBtn, &QPushButton::clicked, this, [this] { UlozitZaznamyBtnClick(); });
  connect(ui->OtevritZaznamyBtn, &QPushButton::clicked, this, [this] { OtevritZaznamyBtnClick(); });
  connect(ui->SmazatZaznamyBtn, &QPushButton::clicked, this, [this] { SmazatZaznamyBtnClick(); });
}

void TGatel2015Form::ShowRecordList(int index) {
  // An out-of-range index leaves the grid as it was.
  if (index < 0 || index >= static_cast<int>(UnitList.size())) return;
  Records->SetRecords(UnitList[index].Pristupy);
}

// ---- Reading ---------------------------------------------------------------------------

bool TGatel2015Form::ReadRecords(int index) {
  if (index < 0 || index >= static_cast<int>(UnitList.size())) return false;
  // The main window stays disabled for the whole read and is enabled again on every return,
  // including failures.
  const MainWindowDisabled disabled;
  if (ConnectionMode == cmConfigurator) return ReadRecordsBus(index);
  if (DirectLink(index)) return ReadRecordsDirect(index);
  return false;
}

// Uses the stored MemSize when the configuration was read (DevID nonzero). Otherwise it logs in at
// level 5, reads one aligned block and takes the byte at kMemSize % 32. Returns nothing when the
// login or the read falls short. The index is not checked here.
std::optional<std::int32_t> TGatel2015Form::RecordMemorySize(int index) {
  const TSeznamZarizeni& entry = UnitList[index];
  if (entry.Konfigurace.DevID != 0) return entry.Konfigurace.MemSize;
  // The configuration was never read (a search lists units without it): its
  // memory-size byte is read on its own, under the configuration's login.
  std::array<std::uint8_t, kMemSizeBlock> block{};
  const std::size_t at = block2015::kMemSize % kMemSizeBlock;
  if (ConnectionMode == cmConfigurator) {
    CurrentEditorServices()->ObtainAccess(index, kConfigLevel);
    if ((AccessStatus & kBusLevelBits) < kConfigLevel) return std::nullopt;
    // An enciphered unit is read in kCipherModeEnciphered, otherwise in mode 0.
    const std::int32_t mode =
        (AccessStatus & kAccessEncipheredBit) != 0 ? kCipherModeEnciphered : 0;
    if (ReadUnitBlockCmd27(entry.ID, kMemSizeBlockStart, kMemSizeBlock, kMemSizeBlock, mode,
                           block) < kMemSizeBlock) {
      return std::nullopt;
    }
  } else {
    // The direct path uses this form's login and checks kAccessLevelMask instead of the bus level
    // bits.
    ObtainAccess(index, kConfigLevel);
    if ((AccessStatus & kAccessLevelMask) < kConfigLevel) return std::nullopt;
    if (ReadUnitMemory(entry.ID, kMemSizeBlockStart, kMemSizeBlock, block) < kMemSizeBlock) {
      return std::nullopt;
    }
  }
  return block[at];
}

// Level 1 is enough to read records. The memory size may need level 5 if the configuration was
// never read. The memory holds RecordCount2015(memSize) records, read one record per block with up
// to 5 tries per block.
bool TGatel2015Form::ReadRecordsBus(int index) {
  CurrentEditorServices()->ObtainAccess(index, kRecordsLevel);
  if ((AccessStatus & kBusLevelBits) < kRecordsLevel) {
    ShowError(kMsgNoRecordPermission);
    return false;
  }
  const std::optional<std::int32_t> memSize = RecordMemorySize(index);
  if (!memSize) {
    ShowError(kMsgDataReadFailed);
    return false;
  }
  CurrentProgress().SetText("Čtu záznamy");
  // If RecordCount2015 gave 1000 and a record took 16 bytes, 16000 bytes would be read from
  // address 0.
  const std::int32_t size = RecordCount2015(*memSize) * kRecordBytes2015;
  std::vector<std::uint8_t> memory(static_cast<std::size_t>(size));
  const std::int32_t id = UnitList[index].ID;
  // Only the whole memory replaces the list.
  if (ReadUnitBlocksCmd23(id, 0, size, kRecordBytes2015, kRecordTries, memory) < size) {
    ShowError(kMsgDataReadFailed);
    return false;
  }
  const bool enciphered = (AccessStatus & kAccessEncipheredBit) != 0;
  std::vector<TPristup> records;
  // Each record is decrypted in place, on its own, with the session key. A record starting with
  // kEndMark2015 is skipped, and the loop still goes on to later records.
  for (std::size_t at = 0; at + kRecordBytes2015 <= memory.size(); at += kRecordBytes2015) {
    std::uint8_t* record = memory.data() + at;
    if (enciphered) {
      DecryptBuffer(SessionKey.data(), record, kSessionKeySize, kRecordBytes2015, kBlock32Steps);
    }
    if (record[0] != kEndMark2015)
      AddRecordFromBytes(records, RecordView2015(record, kRecordBytes2015));
  }
  // The entry's records are replaced only after the whole memory was read.
  UnitList[index].Pristupy = std::move(records);
  return true;
}

bool TGatel2015Form::ReadRecordsDirect(int index) {
  SuperModeLogin(index);  // the read goes on whatever it brings
  const std::optional<std::int32_t> memSize = RecordMemorySize(index);
  if (!memSize) {
    ShowError(kMsgDataReadFailed);
    return false;
  }
  const TSeznamZarizeni& entry = UnitList[index];
  // A nonzero OpenUnit result is a failure. The progress display is hidden before the message.
  if (OpenUnit(entry.ID) != 0) {
    CurrentProgress().Hide();
    ShowError(kMsgReadInitFailed);
    return false;
  }
  CurrentProgress().SetText("Čtu záznamy");
  std::vector<TPristup> records;
  // The entry keeps its old records when ReadRecords2015 fails.
  if (!ReadRecords2015({index, entry.ID, entry.Nazev}, *memSize, records)) {
    ShowError(kMsgDataReadFailed);
    return false;
  }
  UnitList[index].Pristupy = std::move(records);
  return true;
}

void TGatel2015Form::PrecistZaznamyBtnClick() {
  // CommonStart gives the index. A negative one ends the click.
  const int index = CommonStart();
  if (index < 0) return;
  const EditorCommand command(*this);
  const DirectUnit unit = ReachUnit(index);
  if (!unit) return;
  ProgressChannel& progress = CurrentProgress();
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.Show();
  // The grid then shows whatever the entry holds, even if the read failed.
  CurrentEditorServices()->ReadUnitRecords(index);
  ShowRecordList(index);
  progress.Hide();
}

// ---- The records file ------------------------------------------------------------------

void TGatel2015Form::UlozitZaznamyBtnClick() {
  std::string path;
  if (!ChooseCsvFileToSave(path)) return;
  // The rows are saved in file order: date, type, ID, name, reader.
  SaveWholeFile(kSavedRecordList, path, RecordFileText(ToFileOrder(Records->Rows())));
}

void TGatel2015Form::OtevritZaznamyBtnClick() {
  std::string text;
  int mode = 0;
  if (!ChooseCsvFileToOpen(kCardFileOpenFilter, kCardFileImport2011, kRecordListUnchanged, text,
                           mode)) {
    return;
  }
  // The current rows are passed in file order, and whatever the read leaves is turned back into
  // grid order.
  std::vector<Row> rows = ToFileOrder(Records->Rows());
  const CardFileRead read = ReadRecordFile(text, mode, RecordFileCapacity(), rows);
  // Any result other than kRead is reported, and the grid keeps its rows.
  if (read != CardFileRead::kRead) return ShowRecordFileFault(read);
  Records->SetRows(FromFileOrder(rows));
}

// ---- Erasing ---------------------------------------------------------------------------

void TGatel2015Form::SmazatZaznamyBtnClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  EditorCommand command(*this);
  // The held command is passed along when the link is opened.
  if (!OpenLinkOrTell(LinkNeed::kFtdiConnections, LinkClosed::kTell, &command)) return;
  const DirectUnit unit = ReachUnit(index);
  if (!unit) return;
  if (ConnectionMode == cmConfigurator) {
    EraseRecordsBus(index);
  } else if (DirectLink(index)) {
    // Without the super-mode key file, the direct erase returns without a message.
    if (!std::filesystem::exists(kSuperModeKeyFileName)) return;
    if (!SuperModeLogin(index)) {
      ShowError(kMsgNoRights);
      return;
    }
    // After the login, the USB link is purged, or Bluetooth is reconnected, before the erase
    // starts.
    if (ConnectionMode == cmGatel2015Usb) {
      PurgeLink();
    } else {
      ReconnectBluetooth(index);
    }
    ProgressChannel& progress = CurrentProgress();
    progress.SetText("Smazat záznamy");
    progress.SetBarVisible(ProgressBar::Gauge2, false);
    progress.Show();
    // The erase uses the MemSize stored in the entry's configuration.
    EraseUnitRecordsDirect(UnitList[index].ID, UnitList[index].Konfigurace.MemSize);
    progress.Hide();
  }
}

// The bus erase needs super mode. The erase command waits for a kPtAnswer packet, then the erase
// is followed until it ends.
void TGatel2015Form::EraseRecordsBus(int index) {
  if (!SuperModeLogin(index)) {
    ShowError(kMsgNoRights);
    return;
  }
  const std::int32_t id = UnitList[index].ID;
  if (!EraseUnitRecords(id, kPtAnswer)) {
    ShowError(kMsgEraseFailed);
    return;
  }
  // Larger record memories take longer; the time step allows for that.
  const std::int32_t code = UnitList[index].Konfigurace.MemSize;
  // MemSize codes 1 to 3 pass as they are, and any other value passes as 0; a code of 5, for
  // example, gives 0.
  FollowRecordErase(id, kEraseMsPerStep, code >= 1 && code <= 3 ? code : 0);
}
