#include "readers/RozhraniCteckyServisUnit.h"

#include "ui_RozhraniCteckyServisUnit.h"

TRozhraniCteckyServisForm* RozhraniCteckyServisForm = nullptr;

TRozhraniCteckyServisForm::TRozhraniCteckyServisForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TRozhraniCteckyServisForm>()) {
  ui->setupUi(this);
}

TRozhraniCteckyServisForm::~TRozhraniCteckyServisForm() {
  if (RozhraniCteckyServisForm == this) RozhraniCteckyServisForm = nullptr;
}
