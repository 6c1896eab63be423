#include "cards/CteckaPN512Unit.h"

#include "app/WindowPlacement.h"
#include "ui_CteckaPN512Unit.h"

TCteckaPN512Form* CteckaPN512Form = nullptr;

TCteckaPN512Form::TCteckaPN512Form(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TCteckaPN512Form>()) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);
}

TCteckaPN512Form::~TCteckaPN512Form() {
  if (CteckaPN512Form == this) CteckaPN512Form = nullptr;
}

// Filled by the editor's own work; until then the window shows nothing.
void TCteckaPN512Form::ShowRecord(const TCteckaPN512& /*record*/) {}

// Filled by the editor's own work; until then the window has no IDEdit.
void TCteckaPN512Form::SetUnitId(int /*id*/) {}

// Filled by the editor's own work; until then the unit is not read.
int TCteckaPN512Form::RequestAccess(int /*id*/, const std::string& /*password*/,
                                    bool /*showErrors*/) {
  return 0;
}

// Filled by the editor's own work; until then the record keeps what it holds.
void TCteckaPN512Form::UnpackImage(TCteckaPN512& /*record*/,
                                   const std::vector<std::uint8_t>& /*image*/) {}
