/*
 * Binds field-table rows to the widgets of an editor form: each ControlKind names the Qt class its
 * control must inherit, and the show and read routines cast to that class by kind.
 * FieldControlWidget finds a control by object name and checks its class, so the templates in the
 * header pass only matching widgets to the casts here. Reading runs the shared field readers,
 * which report a bad value and focus the control. Local rules add bit-mask check groups,
 * bus-message lengths and key-field choices. Settings files go by the widget's actual class
 * instead, whatever the row's kind.
 */
#include "editing/FieldForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>
#include <vector>

#include "editing/FieldReaders.h"
#include "editing/FormValues.h"
#include "editing/KeyFieldForm.h"
#include "data/KeyFields.h"
#include "controls/RangeEdits.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"

namespace {

bool IsCombo(ControlKind kind) {
  return kind == ControlKind::ListIndex || kind == ControlKind::CodedList;
}

// Kinds not named here, passwords and bus messages among them, need a line edit; KeyChoice and
// CheckGroup both need a QGroupBox, which IsKeyChoice tells apart by its radio buttons.
const char* ClassOf(ControlKind kind) {
  if (IsCombo(kind)) return "QComboBox";
  if (kind == ControlKind::CheckBit) return "QCheckBox";
  if (kind == ControlKind::CheckGroup) return "QGroupBox";
  if (kind == ControlKind::TenthsSpin) return "QDoubleSpinBox";
  if (kind == ControlKind::SpinNumber) return "QSpinBox";
  if (kind == ControlKind::KeyField || kind == ControlKind::Memo) return "QPlainTextEdit";
  if (kind == ControlKind::KeyChoice) return "QGroupBox";
  if (kind == ControlKind::HexRange) return "TRangeEdit";
  return "QLineEdit";
}

// The group's check boxes in their order, item i standing for bit i.
QList<QCheckBox*> GroupItems(QWidget* group) {
  // Direct children only: check boxes nested deeper in the group are no bits of its mask.
  return group->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly);
}

std::int32_t GroupMask(QWidget* group) {
  std::int32_t mask = 0;
  const QList<QCheckBox*> items = GroupItems(group);
  for (int i = 0; i < items.size(); ++i) {
    // Bit i follows item i: of three items with the first and third checked, the mask is 1 | 4 =
    // 5.
    if (items[i]->isChecked()) mask |= 1 << i;
  }
  return mask;
}

void ShowGroupMask(QWidget* group, std::int32_t mask) {
  const QList<QCheckBox*> items = GroupItems(group);
  // Every item is set and bits past the item count are ignored: mask 5 over two items checks the
  // first and clears the second.
  for (int i = 0; i < items.size(); ++i) items[i]->setChecked((mask >> i) & 1);
}

// A key field's choice, found beside its memo.
QGroupBox* ChoiceOf(QWidget* memo, const FieldControl& control) {
  // Searched by name across the memo's whole window; a row naming no choice gets nullptr, so its
  // key field is neither shown nor read, and the read returns false.
  QWidget* form = memo->window();
  return control.choice ? form->findChild<QGroupBox*>(QString::fromUtf8(control.choice)) : nullptr;
}

// A key field's Text/Hex choice holds radio buttons; a check group, check boxes.
bool IsKeyChoice(const QGroupBox* group) {
  // Radio buttons at any depth make the group a key choice.
  return !group->findChildren<QRadioButton*>().isEmpty();
}

// A bus message read by the rules of ParseHexBytes, without its message:
// null when good (`buffer` then holds it), else " (hex)" or " (délka)".
const char* BusMessageFault(const std::string& text, std::span<std::uint8_t> buffer) {
  // Zeroed first: an empty text is good and leaves all zeros, and a shorter message leaves zeros
  // after its end.
  std::fill(buffer.begin(), buffer.end(), 0);
  if (text.empty()) return nullptr;
  const KeyHexRead read = ReadKeyHex(text);
  if (!read.valid) return " (hex)";
  const std::size_t count = read.bytes.size();
  // Byte 3 holds the message's length and must equal the byte count and be at least 6: eight bytes
  // with byte 3 equal to 8 pass, with 7 they fail; under four bytes, or more than the buffer
  // holds, fail too.
  if (count > buffer.size() || count < 4 || read.bytes[3] < 6 || read.bytes[3] != count) {
    return " (délka)";
  }
  std::copy(read.bytes.begin(), read.bytes.end(), buffer.begin());
  return nullptr;
}

// Reports a failed read with the row's own check message rather than its caption.
void ShowOwnMessage(const FieldCheck& check, QWidget* widget) {
  platform::ShowMessage(check.message, platform::MsgKind::Error, platform::mbOK);
  FocusInvalidControl(widget);
}

}  // namespace

QWidget* FieldControlWidget(QWidget* form, const FieldControl& control) {
  // Null for no form, an unnamed row, a row of kind None or a control of the wrong class; the
  // templates skip such rows silently.
  if (!form || !control.name || control.kind == ControlKind::None) return nullptr;
  QWidget* widget = form->findChild<QWidget*>(QString::fromUtf8(control.name));
  return widget && widget->inherits(ClassOf(control.kind)) ? widget : nullptr;
}

std::string FieldControlProblem(QWidget* form, const FieldControl& control) {
  const std::string name = control.name ? control.name : "";
  // Unlike FieldControlWidget, a null name is looked up as an empty one, and `form` is
  // dereferenced, so it must not be null.
  QWidget* widget = form->findChild<QWidget*>(QString::fromStdString(name));
  if (!widget) return name + ": no such control";
  if (!widget->inherits(ClassOf(control.kind))) {
    return name + ": a " + widget->metaObject()->className() + ", not a " + ClassOf(control.kind);
  }
  // Only PasswordEchoOnEdit passes; any other echo mode, Password included, is reported.
  if (control.kind == ControlKind::Password &&
      static_cast<QLineEdit*>(widget)->echoMode() != QLineEdit::PasswordEchoOnEdit) {
    return name + ": a password edit that does not hide its text";
  }
  return {};
}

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
      ShowCodedValue(static_cast<QComboBox*>(widget), *control.list, value);
      break;
    case ControlKind::CheckBit:
      static_cast<QCheckBox*>(widget)->setChecked(value != 0);
      break;
    case ControlKind::CheckGroup:
      ShowGroupMask(widget, value);
      break;
    case ControlKind::TenthsSpin:
      // Stored in tenths: 125 shows as 12.5.
      static_cast<QDoubleSpinBox*>(widget)->setValue(value / 10.0);
      break;
    case ControlKind::SpinNumber:
      static_cast<QSpinBox*>(widget)->setValue(value);
      break;
    case ControlKind::Scaled:
      // Shown times the row's scale: 7 with scale 10 shows 70.
      static_cast<QLineEdit*>(widget)->setText(QString::number(value * control.scale));
      break;
    case ControlKind::HexNumber:
    case ControlKind::PlainHex:
      static_cast<QLineEdit*>(widget)->setText(
          QString::fromStdString(platform::IntToHex(value, 2)));
      break;
    case ControlKind::IntField:
      static_cast<QLineEdit*>(widget)->setText(QString::number(value));
      break;
    case ControlKind::Decimal:
      ShowDecimal(static_cast<QLineEdit*>(widget), control.decimals, value);
      break;
    case ControlKind::HexRange:
      static_cast<TRangeEdit*>(widget)->SetValue(value);
      break;
    // Kinds without a number here, such as key fields and bus messages, are left as shown.
    default:
      break;
  }
}

void ShowFieldBytes(QWidget* widget, const FieldControl& control,
                    std::span<const std::uint8_t> bytes, bool isSigned) {
  if (control.kind == ControlKind::KeyField) {
    if (QGroupBox* choice = ChoiceOf(widget, control)) {
      ShowKeyBytes(static_cast<QPlainTextEdit*>(widget), choice, bytes);
    }
    return;
  }
  auto* edit = static_cast<QLineEdit*>(widget);
  if (control.kind == ControlKind::BusMessage) {
    edit->setText(QString::fromStdString(BusMessageText(bytes)));
    return;
  }
  if (control.kind == ControlKind::DigitCode) {
    QString digits;
    // Each byte 0 to 9 becomes its digit and any other a dash: bytes 1, 2, 255 show as 12-.
    for (std::uint8_t b : bytes) digits += b <= 9 ? QChar(u'0' + b) : QChar(u'-');
    edit->setText(digits);
    return;
  }
  QStringList items;
  for (std::uint8_t b : bytes) {
    // A signed member shows bytes as int8, 255 as -1 and 200 as -56; an unsigned one shows 255 and
    // 200.
    items << QString::number(isSigned ? static_cast<std::int8_t>(b) : b);
  }
  edit->setText(items.join(','));
  // A list longer than the field shows its first positions, not its end.
  edit->setCursorPosition(0);
}

void ShowFieldText(QWidget* widget, const std::string& text) {
  static_cast<QLineEdit*>(widget)->setText(QString::fromStdString(text));
}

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
      // The coded list's reader gets no caption; a failure shows the row's own message instead.
      if (ReadCodedValue(static_cast<QComboBox*>(widget), *control.list, check.min, check.max,
                         value)) {
        return true;
      }
      ShowOwnMessage(check, widget);
      return false;
    case ControlKind::CheckGroup:
      // Built from the boxes alone: bits above the item count come back 0.
      value = GroupMask(widget);
      return true;
    // Rounded after times ten: 12.5 reads back as 125.
    case ControlKind::TenthsSpin:
      // The box keeps its value within its bounds.
      value = static_cast<std::int32_t>(
          platform::Round(static_cast<QDoubleSpinBox*>(widget)->value() * 10));
      return true;
    case ControlKind::SpinNumber:
      value = static_cast<QSpinBox*>(widget)->value();
      return true;
    case ControlKind::Scaled: {
      std::int32_t shown = 0;
      // Bounds apply to the shown number, before the scale is divided out.
      if (!GetEditValue(static_cast<QLineEdit*>(widget), check.min, check.max, caption, shown)) {
        return false;
      }
      // Integer division truncates: 75 shown with scale 10 stores 7, which shows again as 70.
      value = shown / control.scale;
      return true;
    }
    case ControlKind::HexNumber:
      return GetHexEditValue(static_cast<QLineEdit*>(widget), check.min, check.max, caption, value);
    case ControlKind::IntField:
      return ReadIntField(static_cast<QLineEdit*>(widget), check.min, check.max, caption, value,
                          FieldFocus::WithPage);
    case ControlKind::Decimal:
      return ReadDecimalField(static_cast<QLineEdit*>(widget), check.min, check.max,
                              control.decimals, caption, value, FieldFocus::WithPage);
    case ControlKind::PlainHex:
      return ReadHexField(static_cast<QLineEdit*>(widget), check.min, check.max, caption, value,
                          FieldFocus::WithPage);
    case ControlKind::HexRange:
      return GetRangeEditValue(static_cast<TRangeEdit*>(widget), caption, value);
    default:
      // Kinds without a reader here, CheckBit among them, leave `value` as it was and count as
      // good.
      return true;
  }
}

bool ReadFieldBytes(QWidget* widget, const FieldControl& control, const FieldCheck& check,
                    std::span<std::uint8_t> bytes, bool isSigned) {
  // Read into scratch space and copied out only on success, so a failed read leaves `bytes`
  // unchanged.
  std::vector<std::uint8_t> read(bytes.size());
  if (control.kind == ControlKind::KeyField) {
    QGroupBox* choice = ChoiceOf(widget, control);
    if (!choice || !ReadKeyField(static_cast<QPlainTextEdit*>(widget), choice,
                                 check.caption ? check.caption : "", read, false,
                                 FieldFocus::WithPage)) {
      return false;
    }
  } else if (control.kind == ControlKind::BusMessage && check.message && check.lengthMessage) {
    if (!ParseHexBytes(widget, check.message, check.lengthMessage, read)) return false;
  } else if (control.kind == ControlKind::BusMessage && check.message) {
    if (const char* fault = BusMessageFault(FieldText(widget), read)) {
      platform::ShowMessage(std::string(check.message) + fault, platform::MsgKind::Error,
                            platform::mbOK);
      FocusInvalidControl(widget);
      return false;
    }
  } else if (control.kind == ControlKind::BusMessage) {
    if (!ParseHexBytes(widget, check.caption ? check.caption : "", read)) return false;
  } else if (control.kind == ControlKind::DigitCode) {
    const int digits = ParseDigitString(widget, check.caption ? check.caption : "", read);
    // A wrong length ends the read; non-digits pass only when the user answers Yes to the
    // invalid-code question.
    if (digits == kDigitsWrongLength) return false;
    if (digits == kDigitsNotDigit &&
        platform::ShowMessage(kMsgAllowInvalidCode, platform::MsgKind::Confirmation,
                              platform::mbYes | platform::mbNo) != platform::ModalResult::mrYes) {
      return false;
    }
  } else if (!ReadByteListText(static_cast<QLineEdit*>(widget)->text().toStdString(), read,
                               isSigned, kReaderEditorByteLists)) {
    // A byte list that does not parse is reported with the row's own message, not its caption.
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

void WriteFieldSetting(platform::TIniFile& ini, const std::string& section, const char* key,
                       QWidget* widget) {
  // Chosen by the widget's actual class, not the row's kind; a widget of none of these classes
  // writes nothing.
  if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    ini.WriteBool(section, key, box->isChecked());
  } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
    ini.WriteInteger(section, key, spin->value());
  } else if (auto* decimal = qobject_cast<QDoubleSpinBox*>(widget)) {
    ini.WriteFloat(section, key, decimal->value());
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // The item's text, not its index, so reading finds it by text.
    ini.WriteString(section, key, combo->currentText().toStdString());
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    ini.WriteString(section, key, edit->text().toStdString());
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
    // One line per key: the line breaks of a hex key become spaces, which
    // reading hex passes over.
    ini.WriteString(section, key, memo->toPlainText().replace('\n', ' ').toStdString());
  } else if (auto* choice = qobject_cast<QGroupBox*>(widget); choice && IsKeyChoice(choice)) {
    // A key's Text/Hex choice stores its index; any other group box stores its check mask.
    ini.WriteInteger(section, key, KeyChoiceIndex(choice));
  } else if (qobject_cast<QGroupBox*>(widget)) {
    ini.WriteInteger(section, key, GroupMask(widget));
  }
}

void ReadFieldSetting(const platform::TIniFile& ini, const std::string& section, const char* key,
                      QWidget* widget) {
  if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    // Each default is the control's current value, so a missing key leaves the control as it is.
    box->setChecked(ini.ReadBool(section, key, box->isChecked()));
  } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
    spin->setValue(ini.ReadInteger(section, key, spin->value()));
  } else if (auto* decimal = qobject_cast<QDoubleSpinBox*>(widget)) {
    decimal->setValue(ini.ReadFloat(section, key, decimal->value()));
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    const QString text =
        QString::fromStdString(ini.ReadString(section, key, combo->currentText().toStdString()));
    const int item = combo->findText(text, Qt::MatchExactly);
    // Index -1 for an unknown text clears the selection; the text then goes into the edit field,
    // which only an editable combo has.
    combo->setCurrentIndex(item);
    if (item < 0) combo->setEditText(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(QString::fromStdString(ini.ReadString(section, key, edit->text().toStdString())));
    edit->setCursorPosition(0);
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
    // Without its change handler: the file's other keys are its own.
    const QSignalBlocker block(memo);
    memo->setPlainText(QString::fromStdString(
        ini.ReadString(section, key, memo->toPlainText().toStdString())));
  } else if (auto* choice = qobject_cast<QGroupBox*>(widget); choice && IsKeyChoice(choice)) {
    // Set without its handler, so the field's content is not converted.
    SetKeyChoiceIndex(choice, ini.ReadInteger(section, key, KeyChoiceIndex(choice)));
  } else if (qobject_cast<QGroupBox*>(widget)) {
    ShowGroupMask(widget, ini.ReadInteger(section, key, GroupMask(widget)));
  }
}

std::string SheetCaptionOf(const QWidget* widget) {
  // Only the direct parent is tried as the sheet; its caption is its tab's text in the tab widget
  // PageControlOfSheet gives for it, empty when there is none.
  QWidget* sheet = widget ? widget->parentWidget() : nullptr;
  const QTabWidget* tabs = PageControlOfSheet(sheet);
  return tabs ? tabs->tabText(tabs->indexOf(sheet)).toStdString() : std::string();
}
