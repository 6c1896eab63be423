#include "readers/RozhraniCteckyUnit.h"

#include "ui_RozhraniCteckyUnit.h"

TRozhraniCteckyForm* RozhraniCteckyForm = nullptr;

TRozhraniCteckyForm::TRozhraniCteckyForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TRozhraniCteckyForm>()) {
  ui->setupUi(this);
}

TRozhraniCteckyForm::~TRozhraniCteckyForm() {
  if (RozhraniCteckyForm == this) RozhraniCteckyForm = nullptr;
}
