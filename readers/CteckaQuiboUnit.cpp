#include "readers/CteckaQuiboUnit.h"

#include "ui_CteckaQuiboUnit.h"

TCteckaQuiboForm* CteckaQuiboForm = nullptr;

TCteckaQuiboForm::TCteckaQuiboForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TCteckaQuiboForm>()) {
  ui->setupUi(this);
}

TCteckaQuiboForm::~TCteckaQuiboForm() {
  if (CteckaQuiboForm == this) CteckaQuiboForm = nullptr;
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
