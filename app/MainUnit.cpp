#include "MainUnit.h"

#include "ProgramVersion.h"
#include "ui_MainUnit.h"

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>()) {
  ui->setupUi(this);
  ui->VerLabel->setText(QStringLiteral("Verze SW: ") +
                        QString::fromUtf8(platform::kProgramVersion));
}

TMainForm::~TMainForm() = default;
