/*
 * A dialog built only from its designer form. Destroying it clears the global pointer if it points
 * at this dialog.
 */
#include "app/KvalitaBTUnit.h"

#include "ui_KvalitaBTUnit.h"

TKvalitaBTForm* KvalitaBTForm = nullptr;

TKvalitaBTForm::TKvalitaBTForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TKvalitaBTForm>()) {
  ui->setupUi(this);
}

TKvalitaBTForm::~TKvalitaBTForm() {
  if (KvalitaBTForm == this) KvalitaBTForm = nullptr;
}
