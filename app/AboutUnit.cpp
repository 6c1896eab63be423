/*
 * The About dialog is built from its designer form. It writes the program version and build date
 * into its version line, and it places itself on the main window's monitor each time it is shown.
 * The dialog filters the events of its URL and mail labels so they behave like links. Mouse enter
 * and leave switch a label between an underlined blue look and the default look. A left-button
 * release opens the address for that label. The close button rejects the dialog.
 */
#include "app/AboutUnit.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "ProgramVersion.h"
#include "app/MainUnit.h"
#include "editing/WindowPlacement.h"
#include "platform/Shell.h"
#include "ui_AboutUnit.h"

// The global instance. The destructor resets it to null only while it still points at the dialog
// being destroyed.
TAboutForm* AboutForm = nullptr;

// The pictures live in a resource of this static library, which nothing else
// would make the linker keep.
static void InitAboutResources() {
  // Q_INIT_RESOURCE cannot be used inside a namespace, so this helper stays outside the anonymous
  // namespace.
  Q_INIT_RESOURCE(About);
}

namespace {

// The position handed to PlaceFormOnMainFormMonitor on every show, not only the first.
constexpr QPoint kDesignPosition{400, 180};

// For hovered, the label's current font and palette are copied, the underline and blue text are
// added, and the copies are set back; otherwise the label gets a default-constructed font and
// palette.
void SetLinkLook(QLabel* label, bool hovered) {
  if (!hovered) {
    // Back to what the window gives its labels.
    label->setFont(QFont());
    label->setPalette(QPalette());
    return;
  }
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  label->setPalette(palette);
}

}  // namespace

// Day and month have no leading zeros: day 5, month 3, year 2024 gives "Verze …, vytvořeno
// 5.3.2024".
std::string AboutVersionText(const std::string& version, int day, int month, int year) {
  return "Verze " + version + ", vytvořeno " + std::to_string(day) + "." + std::to_string(month) +
         "." + std::to_string(year);
}

// Resources are registered before setupUi so the form's pictures resolve. FormCreate runs last
// because it writes into VersionText, which must already be copied from ui.
TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAboutForm>()) {
  InitAboutResources();
  ui->setupUi(this);
  VersionText = ui->VersionText;
  URLLabel = ui->URLLabel;
  MailLabel = ui->MailLabel;
  BitBtn1 = ui->BitBtn1;
  // The dialog watches its own labels instead of subclassing QLabel; eventFilter turns their
  // events into the six handlers.
  URLLabel->installEventFilter(this);
  MailLabel->installEventFilter(this);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

TAboutForm::~TAboutForm() {
  if (AboutForm == this) AboutForm = nullptr;
}

void TAboutForm::FormCreate() {
  designPosition_ = kDesignPosition;
  VersionText->setText(QString::fromStdString(
      AboutVersionText(platform::kProgramVersion, BuildDay, BuildMonth, BuildYear)));
}

// FormShow runs before the base showEvent, so the window is placed each time it is shown.
void TAboutForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TAboutForm::FormShow() {
  PlaceFormOnMainFormMonitor(this, designPosition_);
}

// The filter only reacts: every event still goes on to QDialog::eventFilter, so the labels receive
// all of them.
bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
  const bool url = watched == URLLabel;
  if (url || watched == MailLabel) {
    switch (event->type()) {
      case QEvent::Enter:
        url ? URLLabelMouseEnter() : MailLabelMouseEnter();
        break;
      case QEvent::Leave:
        url ? URLLabelMouseLeave() : MailLabelMouseLeave();
        break;
      case QEvent::MouseButtonRelease:
        // The cast holds because a MouseButtonRelease always carries a QMouseEvent. Other buttons
        // open nothing.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
          url ? URLLabelClick() : MailLabelClick();
        }
        break;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TAboutForm::URLLabelClick() {
  // The label's visible text is the address that gets opened, so the label must show a full URL.
  platform::OpenUrl(URLLabel->text().toStdString());
}

void TAboutForm::MailLabelClick() {
  platform::OpenUrl(std::string("mailto:") + kContactMail);
}

void TAboutForm::URLLabelMouseEnter() {
  SetLinkLook(URLLabel, true);
}

void TAboutForm::URLLabelMouseLeave() {
  SetLinkLook(URLLabel, false);
}

void TAboutForm::MailLabelMouseEnter() {
  SetLinkLook(MailLabel, true);
}

void TAboutForm::MailLabelMouseLeave() {
  SetLinkLook(MailLabel, false);
}
