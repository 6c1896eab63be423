/*
 * A top-level window with a text area and Save and Close buttons. The constructor builds the
 * designed UI, copies its widget pointers into the public fields and connects both buttons. Every
 * resize lays out the text area and buttons again from the window size, and every show moves the
 * window to its designed position. Saving asks for a path and writes the text with CR LF line
 * ends.
 */
#include "app/TextLogUnit.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

#include "data/UnsavedFile.h"
#include "editing/WindowPlacement.h"
#include "platform/Dialogs.h"
#include "ui_TextLogUnit.h"

TTextLogForm* TextLogForm = nullptr;

namespace {

constexpr QPoint kDesignPosition{300, 160};

}  // namespace

TTextLogForm::TTextLogForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TTextLogForm>()) {
  ui->setupUi(this);
  Memo1 = ui->Memo1;
  SaveBtn = ui->SaveBtn;
  CloseBtn = ui->CloseBtn;
  designPosition_ = kDesignPosition;
  connect(SaveBtn, &QPushButton::clicked, this, &TTextLogForm::SaveBtnClick);
  connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
}

TTextLogForm::~TTextLogForm() {
  // The global is cleared only when it names this instance, so destroying another instance leaves
  // it alone.
  if (TextLogForm == this) TextLogForm = nullptr;
}

void TTextLogForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TTextLogForm::FormResize() {
  const int w = width();
  const int h = height();
  // The buttons sit 16 px either side of the centre line. At 400×300 the memo becomes 384×232,
  // Close's left edge is at 216, and both buttons are at y 258.
  Memo1->resize(w - 16, h - 68);
  SaveBtn->move(w / 2 - SaveBtn->width() - 16, h - 42);
  CloseBtn->move(w / 2 + 16, h - 42);
}

void TTextLogForm::showEvent(QShowEvent* event) {
  // The placement runs before the base handler, so the window is moved before it appears.
  FormShow();
  QWidget::showEvent(event);
}

void TTextLogForm::FormShow() {
  PlaceFormOnMainFormMonitor(this, designPosition_);
}

void TTextLogForm::SaveBtnClick() {
  std::string path;
  // A cancelled dialog returns false, and nothing is written.
  if (!platform::ChooseFile(platform::FileDialogMode::Save, {}, kTextLogFilter, kTextLogExt,
                            path)) {
    return;
  }
  // Every line ends with CR LF; a final line break starts no further line.
  QStringList lines = Memo1->toPlainText().split(QLatin1Char('\n'));
  // split always gives at least one item. "a\nb\n" gives "a", "b", "", and the empty last item is
  // dropped, so the file holds "a\r\nb\r\n". An empty memo writes an empty file.
  if (lines.back().isEmpty()) lines.removeLast();
  std::string text;
  for (const QString& line : lines) text += line.toStdString() + "\r\n";
  SaveWholeFile(kSavedTextLog, path, text);
}
