/*
 * Saves an editor window's controls to an INI file and loads them back. ForEachControlOnSheets
 * walks the window and hands each direct child of a tab sheet to SaveControlToIni or
 * LoadControlFromIni, with the sheet's caption as the section name. Those two skip a control whose
 * Tag marks it as not stored, classify the rest with KindOf and use the objectName as the key.
 * Each Kind's write has a matching read, so saving and then loading gives back the same state.
 * Radio and check groups are group boxes whose direct radio or check children are numbered items.
 */
#include "FormState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <cstdint>
#include <memory>
#include <vector>

#include "editing/FormValues.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"

namespace {

// What a control stores. Skipped kinds are passed over silently, and Unknown kinds raise a warning
// every time they are met.
enum class Kind {
  Edit,
  Combo,
  Check,
  Memo,
  RadioGroup,
  Spin,
  FloatSpin,
  CheckGroup,
  Skipped,
  Unknown
};

bool IsItemGroup(const QWidget* control, const char* kind) {
  return qobject_cast<const QGroupBox*>(control) &&
         control->property("ItemGroup").toString() == QLatin1String(kind);
}

// The order of the tests matters: item groups are recognised by their ItemGroup property before
// the plain QGroupBox test, which would otherwise skip them.
Kind KindOf(const QWidget* control) {
  if (qobject_cast<const QLineEdit*>(control)) return Kind::Edit;
  if (qobject_cast<const QComboBox*>(control)) return Kind::Combo;
  if (qobject_cast<const QCheckBox*>(control)) return Kind::Check;
  if (qobject_cast<const QPlainTextEdit*>(control)) return Kind::Memo;
  if (IsItemGroup(control, "radio")) return Kind::RadioGroup;
  if (qobject_cast<const QSpinBox*>(control)) return Kind::Spin;
  if (qobject_cast<const QDoubleSpinBox*>(control)) return Kind::FloatSpin;
  if (IsItemGroup(control, "check")) return Kind::CheckGroup;
  if (qobject_cast<const QLabel*>(control) || qobject_cast<const QGroupBox*>(control) ||
      qobject_cast<const QPushButton*>(control) || qobject_cast<const QToolButton*>(control) ||
      qobject_cast<const QFileDialog*>(control) || qobject_cast<const QTabWidget*>(control) ||
      PageControlOfSheet(control) || qobject_cast<const QTableView*>(control)) {
    return Kind::Skipped;
  }
  return Kind::Unknown;
}

// A control without a Tag property is always stored; only a Tag equal to kTagNotStored excludes
// it.
bool IsNeverStored(const QWidget* control) {
  const QVariant tag = control->property("Tag");
  return tag.isValid() && tag.toInt() == kTagNotStored;
}

void ReportUnknown(const char* what, const QWidget* control) {
  platform::ShowMessage(std::string(what) + control->metaObject()->className(),
                        platform::MsgKind::Warning, platform::mbOK, "Chyba programátora");
}

template <typename Button>
std::vector<Button*> Items(const QWidget* group) {
  // Only direct children of the given button type count, so item i is the i-th such child.
  const auto found = group->findChildren<Button*>(Qt::FindDirectChildrenOnly);
  return std::vector<Button*>(found.begin(), found.end());
}

int RadioGroupItemIndex(const QWidget* group) {
  const auto items = Items<QRadioButton>(group);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i]->isChecked()) return static_cast<int>(i);
  }
  return -1;
}

void SetRadioGroupItemIndex(QWidget* group, int index) {
  const auto items = Items<QRadioButton>(group);
  // An index outside -1..count-1 leaves the group as it is, while -1 clears every item.
  if (index < -1 || index >= static_cast<int>(items.size())) return;
  // Whatever a window connected to the group, its buttons or their button
  // group, nothing of it runs while a file is being loaded.
  std::vector<std::unique_ptr<QSignalBlocker>> blockers;
  // The blockers live until the function returns, so signals resume only after the new check state
  // is in place.
  blockers.push_back(std::make_unique<QSignalBlocker>(group));
  for (QRadioButton* item : items) {
    blockers.push_back(std::make_unique<QSignalBlocker>(item));
    if (item->group()) blockers.push_back(std::make_unique<QSignalBlocker>(item->group()));
  }
  if (index >= 0) {
    items[index]->setChecked(true);
    return;
  }
  for (QRadioButton* item : items) {
    if (!item->isChecked()) continue;
    // An exclusive button refuses to be cleared.
    const bool exclusive = item->autoExclusive();
    item->setAutoExclusive(false);
    item->setChecked(false);
    item->setAutoExclusive(exclusive);
  }
}

std::int64_t CheckGroupMask(const QWidget* group) {
  const auto items = Items<QCheckBox>(group);
  std::int64_t mask = 0;
  // At most 63 items count, which keeps the shifted bit below the sign bit. For three items with
  // the first and third checked, the mask is 5.
  for (std::size_t i = 0; i < items.size() && i < 63; ++i) {
    if (items[i]->isChecked()) mask |= std::int64_t{1} << i;
  }
  return mask;
}

void SetCheckGroupMask(QWidget* group, std::uint32_t mask) {
  const auto items = Items<QCheckBox>(group);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Only the low 32 bits are read, so items past the 32nd always end up unchecked. A mask of 5
    // checks items 0 and 2.
    items[i]->setChecked(i < 32 && ((mask >> i) & 1u) != 0);
  }
}

// INI values are single lines.
std::string EscapeLines(const QString& text) {
  // Works on the UTF-8 bytes; bytes of multi-byte characters never equal a backslash or a newline,
  // so they pass through unchanged. A backslash is doubled and a line break becomes backslash-n,
  // so a text of several lines fits in one INI value.
  std::string out;
  for (const char c : text.toStdString()) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

QString UnescapeLines(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Only backslash-n and a doubled backslash are decoded. A backslash before any other
    // character, or at the very end, is kept as it is.
    if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == 'n' || value[i + 1] == '\\')) {
      out += value[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += value[i];
    }
  }
  return QString::fromStdString(out);
}

void SetComboText(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text);
  // A non-editable combo cannot show text that is not among its items, so a missing text leaves it
  // with no selection.
  if (index >= 0 || !combo->isEditable()) {
    combo->setCurrentIndex(index);
    return;
  }
  combo->setCurrentIndex(-1);
  combo->setEditText(text);
}

// Sheets go by their index: the page stack reorders its children whenever
// another page is brought to the front.
template <typename Action>
void ForEachControlOnSheets(QWidget* parent, const Action& action) {
  const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  auto* tabs = qobject_cast<QTabWidget*>(parent);
  // Nothing outside a tab widget is acted on. The walk only descends to find tab widgets, so a
  // control that sits on no sheet is never saved or loaded.
  if (!tabs) {
    for (QWidget* child : children) ForEachControlOnSheets(child, action);
    return;
  }
  for (int i = 0; i < tabs->count(); ++i) {
    QWidget* sheet = tabs->widget(i);
    const std::string caption = tabs->tabText(i).toStdString();
    // Each direct child of a sheet gets the action under this sheet's caption and is then searched
    // for nested tab widgets, whose sheets use their own captions. Deeper children of an ordinary
    // container are not acted on.
    for (QWidget* control : sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      action(control, caption);
      ForEachControlOnSheets(control, action);
    }
  }
}

}  // namespace

void SaveControlToIni(QWidget* control, platform::TIniFile& ini, const std::string& section) {
  // The Tag test comes before KindOf, so an excluded control of an unknown type raises no warning.
  if (IsNeverStored(control)) return;
  const std::string key = control->objectName().toStdString();
  switch (KindOf(control)) {
    case Kind::Edit:
      ini.WriteString(section, key, static_cast<QLineEdit*>(control)->text().toStdString());
      break;
    case Kind::Combo:
      // The shown text is stored rather than the index, so a number typed into an editable combo
      // is kept as well.
      ini.WriteString(section, key, static_cast<QComboBox*>(control)->currentText().toStdString());
      break;
    case Kind::Check:
      ini.WriteBool(section, key, static_cast<QCheckBox*>(control)->isChecked());
      break;
    case Kind::Memo:
      ini.WriteString(section, key,
                      EscapeLines(static_cast<QPlainTextEdit*>(control)->toPlainText()));
      break;
    case Kind::RadioGroup:
      ini.WriteInteger(section, key, RadioGroupItemIndex(control));
      break;
    case Kind::Spin:
      ini.WriteInteger(section, key, static_cast<QSpinBox*>(control)->value());
      break;
    case Kind::FloatSpin:
      ini.WriteFloat(section, key, static_cast<QDoubleSpinBox*>(control)->value());
      break;
    case Kind::CheckGroup:
      ini.WriteString(section, key, std::to_string(CheckGroupMask(control)));
      break;
    case Kind::Skipped:
      break;
    case Kind::Unknown:
      ReportUnknown("Neuložena položka:", control);
      break;
  }
}

void LoadControlFromIni(QWidget* control, const platform::TIniFile& ini,
                        const std::string& section) {
  if (IsNeverStored(control)) return;
  const std::string key = control->objectName().toStdString();
  switch (KindOf(control)) {
    case Kind::Edit: {
      auto* edit = static_cast<QLineEdit*>(control);
      edit->setText(
          QString::fromStdString(ini.ReadString(section, key, edit->text().toStdString())));
      break;
    }
    case Kind::Combo: {
      auto* combo = static_cast<QComboBox*>(control);
      // Existence is checked first because any default would still pass through SetComboText,
      // which clears the selection of a non-editable combo that lacks that text.
      if (ini.ValueExists(section, key)) {
        SetComboText(combo, QString::fromStdString(ini.ReadString(section, key, {})));
      }
      break;
    }
    case Kind::Check: {
      auto* check = static_cast<QCheckBox*>(control);
      check->setChecked(ini.ReadBool(section, key, check->isChecked()));
      break;
    }
    case Kind::Memo: {
      auto* memo = static_cast<QPlainTextEdit*>(control);
      if (ini.ValueExists(section, key)) {
        memo->setPlainText(UnescapeLines(ini.ReadString(section, key, {})));
      }
      break;
    }
    case Kind::RadioGroup:
      // The current item is the default, so a missing key sets the group to what it already shows.
      SetRadioGroupItemIndex(control, ini.ReadInteger(section, key, RadioGroupItemIndex(control)));
      break;
    case Kind::Spin: {
      auto* spin = static_cast<QSpinBox*>(control);
      spin->setValue(ini.ReadInteger(section, key, spin->value()));
      break;
    }
    case Kind::FloatSpin: {
      auto* spin = static_cast<QDoubleSpinBox*>(control);
      spin->setValue(ini.ReadFloat(section, key, spin->value()));
      break;
    }
    case Kind::CheckGroup: {
      const auto mask = platform::TryStrToInt(ini.ReadString(section, key, {}));
      // A missing key yields empty text, and only text that converts changes the boxes.
      if (mask) SetCheckGroupMask(control, static_cast<std::uint32_t>(*mask));
      break;
    }
    case Kind::Skipped:
      break;
    case Kind::Unknown:
      ReportUnknown("Nenačtena položka:", control);
      break;
  }
}

void SaveFormToIni(QWidget* form, platform::TIniFile& ini) {
  // Two sheets with the same caption share one section, so controls with equal object names on
  // them write the same key.
  ForEachControlOnSheets(form, [&ini](QWidget* control, const std::string& section) {
    SaveControlToIni(control, ini, section);
  });
}

void LoadFormFromIni(QWidget* form, const platform::TIniFile& ini) {
  ForEachControlOnSheets(form, [&ini](QWidget* control, const std::string& section) {
    LoadControlFromIni(control, ini, section);
  });
}
