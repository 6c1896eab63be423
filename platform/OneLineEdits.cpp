#include "OneLineEdits.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <optional>

#include "TextLines.h"

namespace platform {

QString OneLineQText(const QString& text) {
  return QString::fromStdString(OneLineText(text.toStdString()));
}

namespace {

constexpr char kLeftToOwner[] = "platformLeavesLineBreaks";
constexpr char kFilterName[] = "platformOneLineFilter";
constexpr char kWatchName[] = "platformOneLineWatch";

// The clipboard's text of `mode` on one line; nothing when it has no line
// break, and Qt's own paste takes it as it is.
std::optional<QString> OneLineClipboard(QClipboard::Mode mode) {
  const QString text = QGuiApplication::clipboard()->text(mode);
  QString line = OneLineQText(text);
  if (line == text) return std::nullopt;
  return line;
}

// The next change to `edit` is an undo step of its own, as Qt makes a paste:
// the line edit starts a step where its cursor moves, and where a selection
// is removed.
void NewUndoStep(QLineEdit* edit) {
  if (edit->hasSelectedText() || edit->text().isEmpty()) return;
  const int at = edit->cursorPosition();
  const QSignalBlocker quiet(edit);
  edit->setCursorPosition(at > 0 ? at - 1 : at + 1);
  edit->setCursorPosition(at);
}

void PasteLine(QLineEdit* edit, const QString& line) {
  NewUndoStep(edit);
  edit->insert(line);
  NewUndoStep(edit);
}

// The "Paste" of a line edit's own menu: by its name where Qt gives it one,
// else by the words the line edit gives it (in the language of the program).
QAction* PasteAction(const QMenu* menu) {
  const QString paste = QLineEdit::tr("&Paste");
  for (QAction* action : menu->actions()) {
    if (action->objectName() == QLatin1String("edit-paste") ||
        action->text().section(QLatin1Char('\t'), 0, 0) == paste) {
      return action;
    }
  }
  return nullptr;
}

class OneLineFilter : public QObject {
 public:
  explicit OneLineFilter(QLineEdit* edit) : QObject(edit), edit_(edit) {
    setObjectName(QString::fromLatin1(kFilterName));
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (edit_->isReadOnly()) return false;
    switch (event->type()) {
      case QEvent::KeyPress:
        return Key(static_cast<QKeyEvent*>(event));
      case QEvent::ContextMenu:
        return Menu(static_cast<QWidget*>(watched), static_cast<QContextMenuEvent*>(event));
      case QEvent::MouseButtonRelease:
        return watched == edit_ && MiddleButton(static_cast<QMouseEvent*>(event));
      case QEvent::Drop:
        return Drop(watched, static_cast<QDropEvent*>(event));
      case QEvent::InputMethod:
        return InputMethod(watched, static_cast<QInputMethodEvent*>(event));
      default:
        return false;
    }
  }

 private:
  bool Key(const QKeyEvent* event) {
    if (!event->matches(QKeySequence::Paste)) return false;
    // Where there is a selection clipboard, Ctrl+Shift+Insert pastes it.
    const bool selection = event->key() == Qt::Key_Insert &&
                           event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                           QGuiApplication::clipboard()->supportsSelection();
    const auto line = OneLineClipboard(selection ? QClipboard::Selection : QClipboard::Clipboard);
    if (!line) return false;
    PasteLine(edit_, *line);
    return true;
  }

  // The line edit's own menu, its "Paste" pasting on one line.
  bool Menu(const QWidget* watched, QContextMenuEvent* event) {
    if (watched->contextMenuPolicy() != Qt::DefaultContextMenu) return false;
    QMenu* menu = edit_->createStandardContextMenu();
    if (QAction* paste = PasteAction(menu)) {
      paste->disconnect(edit_);
      QObject::connect(paste, &QAction::triggered, edit_, [edit = edit_] {
        if (const auto line = OneLineClipboard(QClipboard::Clipboard)) {
          PasteLine(edit, *line);
        } else {
          edit->paste();
        }
      });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
    return true;
  }

  bool MiddleButton(const QMouseEvent* event) {
    if (event->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection()) {
      return false;
    }
    const auto line = OneLineClipboard(QClipboard::Selection);
    if (!line) return false;
    edit_->deselect();
    PasteLine(edit_, *line);
    return true;
  }

  // The drop again, its text on one line.
  static bool Drop(QObject* watched, QDropEvent* event) {
    const QString text = event->mimeData()->text();
    const QString line = OneLineQText(text);
    if (line == text) return false;
    QMimeData oneLine;
    oneLine.setText(line);
    QDropEvent drop(event->position(), event->possibleActions(), &oneLine, event->buttons(),
                    event->modifiers());
    drop.setDropAction(event->dropAction());
    QCoreApplication::sendEvent(watched, &drop);
    event->setDropAction(drop.dropAction());
    event->setAccepted(drop.isAccepted());
    return true;
  }

  // The input method's text again, on one line.
  static bool InputMethod(QObject* watched, QInputMethodEvent* event) {
    const QString line = OneLineQText(event->commitString());
    if (line == event->commitString()) return false;
    QInputMethodEvent oneLine(event->preeditString(), event->attributes());
    oneLine.setCommitString(line, event->replacementStart(), event->replacementLength());
    QCoreApplication::sendEvent(watched, &oneLine);
    event->setAccepted(oneLine.isAccepted());
    return true;
  }

  QLineEdit* edit_;
};

// A widget is polished before it is first shown, and so before it can take
// anything from the user.
class PolishedLineEdits : public QObject {
 public:
  explicit PolishedLineEdits(QObject* parent) : QObject(parent) {
    setObjectName(QString::fromLatin1(kWatchName));
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish) {
      if (auto* edit = qobject_cast<QLineEdit*>(watched)) KeepOneLine(edit);
    }
    return false;
  }
};

}  // namespace

void KeepOneLine(QLineEdit* edit) {
  if (edit->property(kLeftToOwner).toBool() ||
      edit->findChild<QObject*>(QString::fromLatin1(kFilterName), Qt::FindDirectChildrenOnly)) {
    return;
  }
  auto* filter = new OneLineFilter(edit);
  edit->installEventFilter(filter);
  auto* combo = qobject_cast<QComboBox*>(edit->parentWidget());
  if (combo && combo->lineEdit() == edit) combo->installEventFilter(filter);
}

void KeepEveryLineEditOneLine() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app ||
      app->findChild<QObject*>(QString::fromLatin1(kWatchName), Qt::FindDirectChildrenOnly)) {
    return;
  }
  app->installEventFilter(new PolishedLineEdits(app));
}

void LeaveLineBreaks(QLineEdit* edit) {
  edit->setProperty(kLeftToOwner, true);
}

}  // namespace platform
