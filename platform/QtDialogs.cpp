#include "QtDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStyle>
#include <utility>
#include <vector>

namespace platform {

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The order the buttons are added in, whatever order the set lists them.
constexpr std::pair<MsgButton, QMessageBox::StandardButton> kButtons[] = {
    {mbYes, QMessageBox::Yes},       {mbNo, QMessageBox::No},       {mbOK, QMessageBox::Ok},
    {mbCancel, QMessageBox::Cancel}, {mbAbort, QMessageBox::Abort}, {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore},
};

ModalResult ResultOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Yes:
      return ModalResult::mrYes;
    case QMessageBox::No:
      return ModalResult::mrNo;
    case QMessageBox::Ok:
      return ModalResult::mrOK;
    case QMessageBox::Cancel:
      return ModalResult::mrCancel;
    case QMessageBox::Abort:
      return ModalResult::mrAbort;
    case QMessageBox::Retry:
      return ModalResult::mrRetry;
    case QMessageBox::Ignore:
      return ModalResult::mrIgnore;
    default:
      return ModalResult::mrNone;
  }
}

QMessageBox::Icon IconOf(MsgKind kind) {
  switch (kind) {
    case MsgKind::Warning:
      return QMessageBox::Warning;
    case MsgKind::Error:
      return QMessageBox::Critical;
    case MsgKind::Information:
      return QMessageBox::Information;
    case MsgKind::Confirmation:
      return QMessageBox::Question;
    case MsgKind::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// Where a file dialog starts: the proposed name inside the initial folder.
QString StartPath(const FileDialogOptions& options) {
  const QString dir = Q(options.initialDir);
  const QString name = Q(options.fileName);
  if (name.isEmpty()) return dir;
  if (dir.isEmpty() || QDir::isAbsolutePath(name)) return name;
  return QDir(dir).filePath(name);
}

// The user sees the descriptions as the windows wrote them, not the patterns
// the conversion appended.
constexpr QFileDialog::Options kFileDialogOptions = QFileDialog::HideNameFilterDetails;

}  // namespace

namespace {

// One Qt name filter per "Name|pattern" pair, in order; a pair without a
// pattern gives an empty item so that the numbering stays the windows' own.
std::vector<std::string> QtFilterItems(const std::string& filter) {
  std::vector<std::string> items;
  for (const FilterItem& item : FilterItems(filter)) {
    std::string patterns;
    for (const std::string& pattern : item.patterns) {
      if (!patterns.empty()) patterns += ' ';
      patterns += pattern;
    }
    items.push_back(patterns.empty() ? std::string() : item.name + " (" + patterns + ")");
  }
  return items;
}

}  // namespace

std::string QtFileFilter(const std::string& filter) {
  std::string result;
  // A description left without its pattern is dropped.
  for (const std::string& item : QtFilterItems(filter)) {
    if (item.empty()) continue;
    if (!result.empty()) result += ";;";
    result += item;
  }
  return result;
}

int FilterItemOf(const std::string& filter, const std::string& qtSelected) {
  const std::vector<std::string> items = QtFilterItems(filter);
  const std::vector<FilterItem> pairs = FilterItems(filter);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].empty()) continue;
    // With the pattern details hidden, Qt reports the description alone.
    if (items[i] == qtSelected || pairs[i].name == qtSelected) return static_cast<int>(i) + 1;
  }
  return 0;
}

namespace {

DialogOwnerSource ownerSource = nullptr;

}  // namespace

void SetDialogOwnerSource(DialogOwnerSource source) {
  ownerSource = source;
}

QWidget* DialogOwner() {
  return ownerSource ? ownerSource() : QApplication::activeWindow();
}

ModalResult QtDialogs::MessageBox(const std::string& text, MsgKind kind, MsgButtons buttons,
                                  const std::string& caption) {
  const QString title = caption.empty() ? QApplication::applicationName() : Q(caption);
  QMessageBox box(IconOf(kind), title, Q(text), QMessageBox::NoButton, DialogOwner());
  box.setTextFormat(Qt::PlainText);
  for (const auto& [flag, button] : kButtons) {
    if (buttons & flag) box.addButton(button);
  }
  // A short text makes a narrow box whose caption the title bar would cut:
  // the box takes the caption's width beside the bar's icon and three buttons.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int titleBar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const int width =
        QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title) +
        4 * titleBar;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (!clicked) return ModalResult::mrNone;
  return ResultOf(box.standardButton(clicked));
}

bool QtDialogs::InputBox(const std::string& caption, const std::string& prompt,
                         std::string& value) {
  bool ok = false;
  const QString text = QInputDialog::getText(DialogOwner(), Q(caption), Q(prompt),
                                             QLineEdit::Normal, Q(value), &ok);
  if (ok) value = text.toStdString();
  return ok;
}

namespace {

QString InitialFilter(const FileDialogOptions& options) {
  const std::vector<std::string> items = QtFilterItems(options.filter);
  const int index = options.filterIndex - 1;
  if (index < 0 || index >= static_cast<int>(items.size())) return {};
  return Q(items[static_cast<std::size_t>(index)]);
}

}  // namespace

namespace {

// A file's type told by its name alone, in Czech. Qt's own finds a file's type
// from its contents, reading every file it lists or completes, and a file that
// never ends (a device, the kernel's messages) holds that read, and the
// program with it, for good. Nor is the icon found from the contents.
class TypeByName : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;

  QIcon icon(const QFileInfo& info) const override {
    if (info.isDir()) return QFileIconProvider::icon(info);
    const QIcon file = QFileIconProvider::icon(File);
    if (!info.isFile()) return file;
    return QIcon::fromTheme(
        types_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).iconName(), file);
  }

  QString type(const QFileInfo& info) const override {
    if (info.isRoot()) return QStringLiteral("Disk");
    if (info.isDir()) return QStringLiteral("Složka");
    const QString extension = info.suffix().toUpper();
    return extension.isEmpty() ? QStringLiteral("Soubor") : QStringLiteral("Soubor ") + extension;
  }

 private:
  QMimeDatabase types_;
};

// Qt gives the sizes and the dates in the system's language, which need not be
// the program's.
class CzechSizesAndDates : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid()) {
      return QIdentityProxyModel::data(index, role);
    }
    const QModelIndex source = mapToSource(index);
    if (index.column() == kSize && !files->isDir(source)) {
      return czech_.formattedDataSize(files->size(source));
    }
    if (index.column() == kDate) {
      return czech_.toString(files->lastModified(source), QLocale::ShortFormat);
    }
    return QIdentityProxyModel::data(index, role);
  }

 private:
  // The columns of QFileSystemModel.
  static constexpr int kSize = 1;
  static constexpr int kDate = 3;
  const QLocale czech_{QLocale::Czech, QLocale::Czechia};
};

// Every file dialog is Qt's own, so that it is in Czech whatever the system's
// language and reads nothing it lists.
class FileDialog : public QFileDialog {
 public:
  explicit FileDialog(const FileDialogOptions& options)
      : QFileDialog(DialogOwner(), Q(options.title), StartPath(options),
                    Q(QtFileFilter(options.filter))) {
    setOptions(kFileDialogOptions | DontUseNativeDialog);
    // One for all: it outlives each dialog's list of files, which the dialog
    // deletes only after its own members.
    static TypeByName types;
    setIconProvider(&types);
    setProxyModel(new CzechSizesAndDates(this));
    if (const QString initial = InitialFilter(options); !initial.isEmpty()) {
      selectNameFilter(initial);
    }
  }
};

}  // namespace

bool QtDialogs::OpenFile(const FileDialogOptions& options, std::string& path, int* chosenFilter) {
  FileDialog dialog(options);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QString chosen = dialog.selectedFiles().value(0);
  if (chosen.isEmpty()) return false;
  path = chosen.toStdString();
  if (chosenFilter) {
    *chosenFilter = FilterItemOf(options.filter, dialog.selectedNameFilter().toStdString());
  }
  return true;
}

namespace {

// The dialog itself gives a name typed without an extension the chosen item's,
// so that its question before replacing a file is about the file written. It
// is Qt's own dialog: a desktop's asks about the name as typed. A name typed
// that names a folder, in the folder shown, opens that folder.
//
// Qt's own default suffix is left unset: Qt looks for a folder of the typed
// name in the program's working folder rather than in the folder shown, which
// would save a folder's name as a file and give no extension to a name that a
// folder in the working folder happens to have.
class SaveDialog : public FileDialog {
 public:
  explicit SaveDialog(const FileDialogOptions& options) : FileDialog(options), options_(options) {
    setAcceptMode(AcceptSave);
    setFileMode(AnyFile);
  }

  int ChosenItem() const {
    return FilterItemOf(options_.filter, selectedNameFilter().toStdString());
  }

 protected:
  void accept() override {
    auto* nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
    const QStringList chosen = selectedFiles();
    // A folder, picked in the list or named by what was typed, is opened as
    // Qt opens it.
    if (!nameEdit || !list || chosen.size() != 1 || QFileInfo(chosen[0]).isDir()) {
      const QString shownBefore = directory().absolutePath();
      QFileDialog::accept();
      // In the folder it opened, the name is typed afresh, not on after the
      // folder's, and the folder's suggestions go with it.
      if (nameEdit && isVisible() && directory().absolutePath() != shownBefore) {
        if (QCompleter* completer = nameEdit->completer()) completer->popup()->hide();
        nameEdit->clear();
      }
      return;
    }
    const QString typed = nameEdit->text();
    const QString named = QString::fromStdString(WithDefaultExt(typed.toStdString(), Extension()));
    // Quotes are Qt's way of typing several names.
    if (named == typed || typed.contains(QLatin1Char('"'))) {
      QFileDialog::accept();
      return;
    }
    // The list marks the file the name as typed names, when there is one, and
    // Qt takes a marked file before the name.
    list->selectionModel()->clearSelection();
    {
      const QSignalBlocker quiet(nameEdit);
      nameEdit->setText(named);
    }
    QFileDialog::accept();
    // Not replacing the file it asked about, the user goes on from the name
    // as typed.
    if (isVisible()) {
      const QSignalBlocker quiet(nameEdit);
      nameEdit->setText(typed);
    }
  }

 private:
  std::string Extension() const {
    return SaveExtension(options_.filter, ChosenItem(), options_.defaultExt);
  }

  FileDialogOptions options_;
};

}  // namespace

bool QtDialogs::SaveFile(const FileDialogOptions& options, std::string& path, int* chosenFilter) {
  SaveDialog dialog(options);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QString chosen = dialog.selectedFiles().value(0);
  if (chosen.isEmpty()) return false;
  path = chosen.toStdString();
  if (chosenFilter) *chosenFilter = dialog.ChosenItem();
  return true;
}

}  // namespace platform
