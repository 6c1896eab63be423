#include "readers/CteckaQuiboUnit.h"

#include "app/UnitList.h"
#include "app/WindowPlacement.h"
#include "ui_CteckaQuiboUnit.h"

TCteckaQuiboForm* CteckaQuiboForm = nullptr;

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
