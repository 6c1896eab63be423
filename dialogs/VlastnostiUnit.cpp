#include "dialogs/VlastnostiUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "editing/EditorServices.h"
#include "editing/WindowPlacement.h"
#include "comm/CipherUnit.h"
#include "platform/Dialogs.h"
#include "ui_VlastnostiUnit.h"

TVlastnostiForm* VlastnostiForm = nullptr;

TVlastnostiForm::TVlastnostiForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TVlastnostiForm>()) {
  ui->setupUi(this);
  Label3 = ui->Label3;
  Label2 = ui->Label2;
  HesloEdit = ui->HesloEdit;
  STLabel = ui->STLabel;
  CodeTableEdit = ui->CodeTableEdit;
  SelectBtn = ui->SelectBtn;
  OKBtn = ui->OKBtn;
  CancelBtn = ui->CancelBtn;
  Image1 = ui->Image1;
  connect(SelectBtn, &QPushButton::clicked, this, &TVlastnostiForm::SelectBtnClick);
  connect(OKBtn, &QPushButton::clicked, this, &TVlastnostiForm::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

TVlastnostiForm::~TVlastnostiForm() {
  if (VlastnostiForm == this) VlastnostiForm = nullptr;
}

void TVlastnostiForm::FormCreate() {
  DesignPosition = FormDesignPosition(this);
}

void TVlastnostiForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TVlastnostiForm::FormShow() {
  PlaceFormOnMainFormMonitor(this, DesignPosition);
}

void TVlastnostiForm::SelectBtnClick() {
  std::string path;
  if (!platform::ChooseFile(platform::FileDialogMode::Open, {}, kCodeTableFilter, kCodeTableExt,
                            path)) {
    return;
  }
  CodeTableEdit->setText(QString::fromStdString(path));
}

void TVlastnostiForm::OKBtnClick() {
  AccessPassword = Password();
  const std::string fileName = CodeTableEdit->text().toStdString();
  // Whatever is there is read: a pipe, a folder or a device says why it is no
  // table. Only where nothing is does the current table stay without a word.
  std::error_code error;
  const bool nothingThere =
      std::filesystem::status(fileName, error).type() == std::filesystem::file_type::not_found;
  if (!fileName.empty() && !nothingThere && !LoadChosenCodeTableFile(fileName, CurrentCodeTable)) {
    return;  // the password is taken already; the dialog stays open
  }
  accept();
}

std::string TVlastnostiForm::Password() const {
  return HesloEdit->text().toStdString();
}

void TVlastnostiForm::SetCodeTableEnabled(bool enabled) {
  // Shown too: a login that had them hidden must not leave the next one without them.
  for (QWidget* control : std::initializer_list<QWidget*>{CodeTableEdit, SelectBtn, STLabel}) {
    control->setVisible(enabled);
    control->setEnabled(enabled);
  }
}

TVlastnostiForm& LoginDialog() {
  if (!VlastnostiForm) {
    EditorServices* services = CurrentEditorServices();
    VlastnostiForm = new TVlastnostiForm(services ? services->MainWindow() : nullptr);
  }
  return *VlastnostiForm;
}
