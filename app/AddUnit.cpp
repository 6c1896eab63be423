/*
 * The dialog adds one unit by hand. OK reads the ID, refuses it outside 1 to 254 or when
 * CheckIDFree objects, and turns the chosen type item into a device kind through kAddFormKinds. It
 * then appends the unit to UnitList, refreshes the main window's list and accepts. Cancel rejects.
 */
#include "app/AddUnit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "app/MainUnit.h"
#include "data/UnitList.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"
#include "ui_AddUnit.h"

TAddForm* AddForm = nullptr;

namespace {

constexpr std::int32_t kFirstId = 1;
constexpr std::int32_t kLastId = 254;
constexpr char kMsgBadId[] = "Chybně zadané ID (1-254)";

}  // namespace

TAddForm::TAddForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAddForm>()) {
  ui->setupUi(this);
  Label1 = ui->Label1;
  Edit1 = ui->Edit1;
  Label2 = ui->Label2;
  Edit2 = ui->Edit2;
  Label3 = ui->Label3;
  ComboBox1 = ui->ComboBox1;
  BitBtn1 = ui->BitBtn1;
  BitBtn2 = ui->BitBtn2;
  // The dialog starts with no type chosen; if none is picked, BitBtn1Click uses the first kind.
  ComboBox1->setCurrentIndex(-1);
  connect(BitBtn1, &QPushButton::clicked, this, &TAddForm::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TAddForm::~TAddForm() {
  if (AddForm == this) AddForm = nullptr;
}

void TAddForm::BitBtn1Click() {
  const std::string text = Edit1->text().toStdString();
  // Text that is not a number becomes -1 and fails the range check: "abc" gives -1 and "300" gives
  // 300, and both show kMsgBadId.
  const std::int32_t id = platform::StrToIntDef(text, -1);
  if (id < kFirstId || id > kLastId) {
    platform::ShowMessage(kMsgBadId, platform::MsgKind::Error, platform::mbOK);
    Edit1->setFocus();
    return;
  }
  // A true result from CheckIDFree stops the add, with the focus back in the ID field.
  if (CheckIDFree(-1, id)) {
    Edit1->setFocus();
    return;
  }
  const int item = ComboBox1->currentIndex();
  // Index -1 (nothing chosen) or any index out of range falls back to kAddFormKinds[0]. Index 2
  // gives 55.
  const std::int32_t kind = item >= 0 && item < static_cast<int>(std::size(kAddFormKinds))
                                ? kAddFormKinds[item]
                                : kAddFormKinds[0];
  UnitList.push_back(NewAddedUnit(id, kind, Edit2->text().toStdString()));
  // The main window may not exist, so the refresh is skipped then.
  if (MainForm) MainForm->RefreshUnitList();
  accept();
}
