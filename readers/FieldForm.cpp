/*
 * Binds record fields to named child widgets of a form and moves values between the two in both
 * directions. A FieldControl's name finds the widget by object name, and its kind fixes the Qt
 * class that widget must inherit. FieldControlWidget returns null when the widget does not match,
 * while FieldControlProblem says in words what is wrong. The Show functions put numbers, byte
 * lists and text into a widget; the Read functions check those values and take them back, and on
 * failure they show a message and focus the control. The settings pair stores and restores a
 * checkbox, combo or line edit under an ini key, chosen by the widget's real class. Every other
 * function casts statically, so callers must pass a widget already matched to the kind.
 */
#include "readers/FieldForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "app/FormValues.h"
#include "controls/RangeEdits.h"
#include "platform/Dialogs.h"
#include "readers/ReaderKit.h"

namespace {

// Both list kinds are backed by a combo box, so ClassOf and the class check treat them alike.
bool IsCombo(ControlKind kind) {
  return kind == ControlKind::ListIndex || kind == ControlKind::CodedList;
}

// Maps a kind to the class name that QObject::inherits checks. Every kind not listed here expects
// a QLineEdit, Password and BusMessage included.
const char* ClassOf(ControlKind kind) {
  if (IsCombo(kind)) return "QComboBox";
  if (kind == ControlKind::CheckBit) return "QCheckBox";
  if (kind == ControlKind::HexNumber) return "TRangeEdit";
  return "QLineEdit";
}

// Used where the reading helper shows no message of its own. The check's message appears as an
// error, and the widget gets focus so the user can correct it.
void ShowOwnMessage(const FieldCheck& check, QWidget* widget) {
  platform::ShowMessage(check.message, platform::MsgKind::Error, platform::mbOK);
  FocusInvalidControl(widget);
}

}  // namespace

QWidget* FieldControlWidget(QWidget* form, const FieldControl& control) {
  // A missing form or name, or kind None, means the field has no control, so no search is made.
  if (!form || !control.name || control.kind == ControlKind::None) return nullptr;
  QWidget* widget = form->findChild<QWidget*>(QString::fromUtf8(control.name));
  // A widget of the right name but the wrong class counts as absent, so the static casts elsewhere
  // only ever see the expected class.
  return widget && widget->inherits(ClassOf(control.kind)) ? widget : nullptr;
}

// An empty string means the control is usable. Otherwise the text names the control and the fault,
// in the form "name: a QComboBox, not a QLineEdit".
std::string FieldControlProblem(QWidget* form, const FieldControl& control) {
  const std::string name = control.name ? control.name : "";
  QWidget* widget = form->findChild<QWidget*>(QString::fromStdString(name));
  if (!widget) return name + ": no such control";
  if (!widget->inherits(ClassOf(control.kind))) {
    return name + ": a " + widget->metaObject()->className() + ", not a " + ClassOf(control.kind);
  }
  // A Password control must use PasswordEchoOnEdit. Any other echo mode, Normal and Password
  // included, is reported.
  if (control.kind == ControlKind::Password &&
      static_cast<QLineEdit*>(widget)->echoMode() != QLineEdit::PasswordEchoOnEdit) {
    return name + ": a password edit that does not hide its text";
  }
  return {};
}

// Puts the value into the widget in the form its kind needs. Kinds not listed, such as text and
// byte kinds, leave the widget untouched.
void ShowFieldNumber(QWidget* widget, const FieldControl& control, std::int32_t value) {
  switch (control.kind) {
    case ControlKind::Number:
      static_cast<QLineEdit*>(widget)->setText(QString::number(value));
      break;
    case ControlKind::Tenths:
      static_cast<QLineEdit*>(widget)->setText(TenthsText(value));
      break;
    case ControlKind::ListIndex:
      SelectComboItemOrNumber(static_cast<QComboBox*>(widget), value);
      break;
    case ControlKind::CodedList:
      // CodedList needs control.list to be set. The value is shown through that list's coding, not
      // as an item index.
      ShowCodedValue(static_cast<QComboBox*>(widget), *control.list, value);
      break;
    case ControlKind::CheckBit:
      // Any non-zero value checks the box; 2, for example, shows as checked.
      static_cast<QCheckBox*>(widget)->setChecked(value != 0);
      break;
    case ControlKind::HexNumber:
      static_cast<TRangeEdit*>(widget)->SetValue(value);
      break;
    default:
      break;
  }
}

// Byte fields are line edits. A bus message is shown in its own text form; any other list is shown
// as decimal numbers joined by commas.
void ShowFieldBytes(QWidget* widget, const FieldControl& control,
                    std::span<const std::uint8_t> bytes, bool isSigned) {
  auto* edit = static_cast<QLineEdit*>(widget);
  if (control.kind == ControlKind::BusMessage) {
    edit->setText(QString::fromStdString(BusMessageText(bytes)));
    return;
  }
  QStringList items;
  for (std::uint8_t b : bytes) {
    // With isSigned each byte is read as int8_t, so 0xFF shows as -1 instead of 255.
    items << QString::number(isSigned ? static_cast<std::int8_t>(b) : b);
  }
  edit->setText(items.join(','));
  // A list longer than the field shows its first positions, not its end.
  edit->setCursorPosition(0);
}

void ShowFieldText(QWidget* widget, const std::string& text) {
  static_cast<QLineEdit*>(widget)->setText(QString::fromStdString(text));
}

// Reads and range-checks the widget's value into `value`. When the caption is absent an empty one
// is used, and it names the field in the helpers' messages.
bool ReadFieldNumber(QWidget* widget, const FieldControl& control, const FieldCheck& check,
                     std::int32_t& value) {
  const std::string caption = check.caption ? check.caption : "";
  switch (control.kind) {
    case ControlKind::Number:
      return GetEditValue(static_cast<QLineEdit*>(widget), check.min, check.max, caption, value);
    case ControlKind::Tenths:
      return GetTenthsValue(static_cast<QLineEdit*>(widget), check.min, check.max, caption, value);
    case ControlKind::ListIndex:
      return GetComboValue(static_cast<QComboBox*>(widget), check.min, check.max, caption, value);
    case ControlKind::CodedList:
      // ReadCodedValue takes no caption, so this branch shows the check's own message itself.
      if (ReadCodedValue(static_cast<QComboBox*>(widget), *control.list, check.min, check.max,
                         value)) {
        return true;
      }
      ShowOwnMessage(check, widget);
      return false;
    case ControlKind::HexNumber:
      // HexNumber is read without check.min or check.max.
      return GetRangeEditValue(static_cast<TRangeEdit*>(widget), caption, value);
    default:
      // Kinds with no numeric reader succeed and leave `value` as it was.
      return true;
  }
}

// Parses into a scratch vector of the same length, so `bytes` changes only when the whole parse
// succeeds.
bool ReadFieldBytes(QWidget* widget, const FieldControl& control, const FieldCheck& check,
                    std::span<std::uint8_t> bytes, bool isSigned) {
  std::vector<std::uint8_t> read(bytes.size());
  // When both a message and a length message are set, the bus-message parser gets both texts;
  // otherwise it gets only the caption.
  if (control.kind == ControlKind::BusMessage && check.message && check.lengthMessage) {
    if (!ParseHexBytes(widget, check.message, check.lengthMessage, read)) return false;
  } else if (control.kind == ControlKind::BusMessage) {
    if (!ParseHexBytes(widget, check.caption ? check.caption : "", read)) return false;
  } else if (!ReadByteListText(static_cast<QLineEdit*>(widget)->text().toStdString(), read,
                               isSigned, kReaderEditorByteLists)) {
    ShowOwnMessage(check, widget);
    return false;
  }
  std::copy(read.begin(), read.end(), bytes.begin());
  return true;
}

std::string FieldText(QWidget* widget) {
  return static_cast<QLineEdit*>(widget)->text().toStdString();
}

bool FieldChecked(QWidget* widget) {
  return static_cast<QCheckBox*>(widget)->isChecked();
}

// Chooses how to store by the widget's real class, found through qobject_cast. A combo stores its
// shown text rather than its index, which matches the text lookup on reading. A widget of any
// other class writes nothing.
void WriteFieldSetting(platform::TIniFile& ini, const std::string& section, const char* key,
                       QWidget* widget) {
  if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    ini.WriteBool(section, key, box->isChecked());
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    ini.WriteString(section, key, combo->currentText().toStdString());
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    ini.WriteString(section, key, edit->text().toStdString());
  }
}

// Each widget's current state is the default, so a missing key leaves the control as it is.
void ReadFieldSetting(const platform::TIniFile& ini, const std::string& section, const char* key,
                      QWidget* widget) {
  if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    box->setChecked(ini.ReadBool(section, key, box->isChecked()));
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    const QString text =
        QString::fromStdString(ini.ReadString(section, key, combo->currentText().toStdString()));
    // An exact text match selects that item. With no match the index becomes -1 and the stored
    // text goes into the combo's edit text.
    const int item = combo->findText(text, Qt::MatchExactly);
    combo->setCurrentIndex(item);
    if (item < 0) combo->setEditText(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(QString::fromStdString(ini.ReadString(section, key, edit->text().toStdString())));
    // As with byte lists, the start of a long text stays in view.
    edit->setCursorPosition(0);
  }
}
