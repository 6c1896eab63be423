#include "readers/RozhraniCteckyUnit.h"

#include "app/UnitList.h"
#include "ui_RozhraniCteckyUnit.h"

TRozhraniCteckyForm* RozhraniCteckyForm = nullptr;

TRozhraniCteckyForm::TRozhraniCteckyForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TRozhraniCteckyForm>()) {
  ui->setupUi(this);
}

TRozhraniCteckyForm::~TRozhraniCteckyForm() {
  if (RozhraniCteckyForm == this) RozhraniCteckyForm = nullptr;
}

// Filled by the editor's own work; until then the window shows nothing.
void TRozhraniCteckyForm::ShowRecord(const TRozhraniCtecky& /*record*/) {}

// Filled by the editor's own work; until then the window has no IDEdit.
void TRozhraniCteckyForm::SetUnitId(int /*id*/) {}

// Filled by the editor's own work; until then nothing is written.
void TRozhraniCteckyForm::WriteFromList(int /*index*/) {
  OperationSucceeded = false;
}

// Filled by the editor's own work; until then the unit is not read.
bool TRozhraniCteckyForm::RequestAccess(int /*id*/, const std::string& /*password*/,
                                        bool /*showErrors*/) {
  return false;
}

namespace {

std::uint8_t ByteAt(const std::vector<std::uint8_t>& bytes, std::size_t index) {
  return index < bytes.size() ? bytes[index] : 0;
}

// A text field of the unit: up to `length` bytes, ended early by a zero byte.
std::string TextAt(const std::vector<std::uint8_t>& bytes, std::size_t first, std::size_t length) {
  std::string text;
  for (std::size_t i = first; i < first + length && i < bytes.size() && bytes[i] != 0; ++i) {
    text.push_back(static_cast<char>(bytes[i]));
  }
  return text;
}

}  // namespace

void TRozhraniCteckyForm::UnpackImage(TRozhraniCtecky& record, const TDevMemory& image) {
  const std::vector<std::uint8_t>& e = image.EEPROM;
  std::int32_t* const settings[] = {
      &record.TargetID,       &record.TypCtecky,      &record.Volby,      &record.AutoOpenTime,
      &record.CasRele,        &record.sndAutoOpen,    &record.sndOpen,    &record.sndDenied,
      &record.DefaultLED,     &record.DatoveLinky,    &record.PConfig,    &record.CasLimitCtecky,
      &record.WiegandNextBit, &record.Nahrada,        &record.ZmenaDelky, &record.Sifrovani,
      &record.PristupZamku,   &record.ZpravaZJednotky};
  std::size_t offset = 1;
  for (std::int32_t* field : settings) *field = ByteAt(e, offset++);
  record.Bitrate = ByteAt(e, 20) * 25600 + ByteAt(e, 19) * 100;
  record.DelkaKlavesnice = ByteAt(e, 21);
  record.CasKlavesnice = ByteAt(e, 22);
  record.CasLED = ByteAt(e, 23);
  for (std::size_t i = 0; i < record.Usporadani.size(); ++i) {
    record.Usporadani[i] = static_cast<std::int8_t>(ByteAt(e, 32 + i));
  }
  record.Heslo = TextAt(e, 64, 16);
  record.Popis = TextAt(e, 80, 16);
  for (std::size_t i = 0; i < record.CodeTable.size(); ++i) {
    record.CodeTable[i] = ByteAt(image.FLASH, i);
  }
}
