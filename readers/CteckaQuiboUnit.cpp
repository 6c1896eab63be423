#include "readers/CteckaQuiboUnit.h"

#include <array>

#include "app/UnitList.h"
#include "app/WindowPlacement.h"
#include "comm/UnitMemory.h"
#include "kinds/KindSteps.h"
#include "kinds/UnitKind.h"
#include "readers/ReaderSession.h"
#include "readers/ReaderKit.h"
#include "ui_CteckaQuiboUnit.h"

TCteckaQuiboForm* CteckaQuiboForm = nullptr;

namespace {

constexpr std::int32_t kEepromBytes = 9;
constexpr std::int32_t kEepromBlock = 8;

}  // namespace

TCteckaQuiboForm::TCteckaQuiboForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TCteckaQuiboForm>()) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);
}

TCteckaQuiboForm::~TCteckaQuiboForm() {
  if (CteckaQuiboForm == this) CteckaQuiboForm = nullptr;
}

// Filled by the editor's own work; until then the window shows nothing.
void TCteckaQuiboForm::ShowRecord(const TCteckaQuibo& /*record*/) {}

// Filled by the editor's own work; until then the window has no IDEdit.
void TCteckaQuiboForm::SetUnitId(int /*id*/) {}

// Filled by the editor's own work; until then nothing is written.
void TCteckaQuiboForm::WriteFromList(int /*index*/) {
  OperationSucceeded = false;
}

void TCteckaQuiboForm::ReadFromList(int index) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  const std::int32_t id = entry.ID;
  std::array<std::uint8_t, kEepromBytes> eeprom{};
  TCteckaQuibo record = NewCteckaQuibo();
  if (ReadUnitMemoryCmd4(id, 0, kEepromBytes, kEepromBlock, eeprom) < kEepromBytes) {
    ShowReadError(kMsgEepromReadFailed);
    return;  // the entry keeps its record
  }
  UnpackImage(record, eeprom);
  entry.DataZarizeni = std::move(record);
  entry.Popis = "Čtečka Quibo";
}

void TCteckaQuiboForm::UnpackImage(TCteckaQuibo& record, std::span<const std::uint8_t> image) {
  std::int32_t* const settings[] = {&record.TargetID, &record.CasZakmitu, &record.Volby,
                                    &record.AutoOpen, &record.CasRele,    &record.sndAutoOpen,
                                    &record.sndOpen,  &record.DefaultLED};
  std::size_t offset = 1;
  for (std::int32_t* field : settings) {
    *field = offset < image.size() ? image[offset] : 0;
    ++offset;
  }
}

const UnitKind& CteckaQuiboKind() {
  static const UnitKind kind{
      .typ = dtCteckaQuibo,
      .record = FindDeviceKind(dtCteckaQuibo),
      .editor = EditorWindow<CteckaQuiboForm>,
      .show = ShowReaderEditor<CteckaQuiboForm, TCteckaQuibo>,
      .addressChanged = ShowReaderUnitId<CteckaQuiboForm>,
      .read = TCteckaQuiboForm::ReadFromList,
      .write = WriteFromListIn<CteckaQuiboForm>,
  };
  return kind;
}
