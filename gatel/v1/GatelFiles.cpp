// The first-generation editor's files: the configuration tab as ".cfg", the
// card grid and the records grid as ";"-separated text. They hold what the
// editor shows; the entry changes when the user confirms or writes.
#include <array>

#include "data/UnreadableFile.h"
#include "data/UnsavedFile.h"
#include "gatel/shared/CfgFile.h"
#include "gatel/shared/CsvFileDialogs.h"
#include "gatel/v1/GatelCardFile.h"
#include "gatel/v1/GatelCardGrid.h"
#include "gatel/v1/GatelRecordsModel.h"
#include "gatel/v1/GatelUnit.h"
#include "platform/Dialogs.h"

namespace {

// Older programs wrote "Vzdaleny pristup" twice, the check box and then the
// access regime over it, so the box was lost. The regime stays under that key
// for them; the box gets a key of its own, read after the old one when there.
constexpr auto kGatelCfgKeys = std::to_array<CfgKey>({
    {"ID", "DevIDEdit", kCfgText},
    {"Cas zamku", "CasZamkuEdit", kCfgText},
    {"Oznamovat", "OznamEdit", kCfgText},
    {"Nesmazatelnych", "NesmazEdit", kCfgText},
    {"Heslo", "HesloEdit", kCfgText},
    {"MereniPriblizeni", "PriblizeniEdit", kCfgText},
    {"Priblizeni on", "PriblizeniOnEdit", kCfgText},
    {"Priblizeni off", "PriblizeniOffEdit", kCfgText},
    {"Popis", "PopisEdit", kCfgText},
    {"Oznamovat ID", "OznamIDCB", kCfgBool},
    {"Oznamovat jmeno", "OznamNameCB", kCfgBool},
    {"Kodovat", "CodedCB", kCfgBool},
    {"Otevirat dvere", "AutoOpenCB", kCfgBool},
    {"Vzdaleny pristup", "EnableAccessCB", kCfgBool},
    {"Informace o senzoru", "InfoSenzorCB", kCfgBool},
    {"Ukladat ID", "SaveIDCB", kCfgBool},
    {"Ukladat do pameti", "SaveExtCB", kCfgBool},
    {"Odchodové tlačítko místo iButton", "OdchodICB", kCfgBool},
    {"Odchodové tlačítko místo RFID", "OdchodCCB", kCfgBool},
    {"Vzdaleny pristup", "AccessSelect", kCfgItemIndex},
    {"AutoOpen", "AutoOpenEdit", kCfgText},
    {"AutoOpenSound", "SoundAOEdit", kCfgText},
    {"Vzdaleny pristup povolen", "EnableAccessCB", kCfgBool},
});

// The grid's cards as the card file writes them.
std::vector<CardFileRowV1> CardFileRowsOf(const TCardGrid& grid) {
  std::vector<CardFileRowV1> rows;
  for (const CardRow& row : grid.Rows()) rows.push_back({row.role, row.id, row.name});
  return rows;
}

}  // namespace

void TGatelForm::UlozitButtonClick() {
  SaveCfgFile(*this, kGatelCfgKeys);
}

void TGatelForm::OtevritButtonClick() {
  OpenCfgFile(*this, kGatelCfgKeys);
}

void TGatelForm::SaveButtonClick() {
  std::string path;
  if (!ChooseCsvFileToSave(path)) return;
  SaveWholeFile(kSavedCardList, path, CardFileTextV1(CardFileRowsOf(*cardGrid_)));
}

void TGatelForm::OpenButtonClick() {
  std::string text;
  int mode = 0;
  if (!ChooseCsvFileToOpen(kCardFileOpenFilterV1, kCardFileImport2011, kCardListUnchanged, text,
                           mode)) {
    return;
  }
  std::vector<CardFileRowV1> rows = CardFileRowsOf(*cardGrid_);
  const CardFileRead read = ReadCardFileV1(text, mode, CardFileCapacity(SelectedIndex()), rows);
  if (read != CardFileRead::kRead) return ShowCardFileFault(read, false);
  std::vector<CardRow> shown;
  shown.reserve(rows.size());
  for (const CardFileRowV1& row : rows)
    shown.push_back({row.role, "", "", "", "", row.name, row.id});
  cardGrid_->ShowRows(shown);
}

void TGatelForm::SaveButton1Click() {
  std::string path;
  if (!ChooseCsvFileToSave(path)) return;
  SaveWholeFile(kSavedRecordList, path, RecordFileTextV1(records_->Rows()));
}

void TGatelForm::OpenButton1Click() {
  std::string text;
  int mode = 0;
  if (!ChooseCsvFileToOpen(kCardFileOpenFilterV1, kCardFileImport2011, kRecordListUnchanged, text,
                           mode)) {
    return;
  }
  std::vector<RecordFileRowV1> rows = records_->Rows();
  const CardFileRead read = ReadRecordFileV1(text, mode, RecordFileCapacity(), rows);
  if (read != CardFileRead::kRead) return ShowRecordFileFault(read);
  records_->SetRows(std::move(rows));
}
