/*
 * Saves and loads a form's configuration controls as an INI-style ".cfg" file under one section,
 * driven by a table of CfgKey entries that name each control by objectName and say how its value
 * is stored. Saving builds the whole INI text in memory and then writes it in one call. Opening
 * reads at most kCfgFileLimit bytes, checks that the section is there, then walks the same keys in
 * order and sets each control. Both paths find controls with findChild, so each key's control name
 * must match a child of the form of the widget class its kind expects.
 */
#include "gatel/shared/CfgFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <string>

#include "data/UnreadableFile.h"
#include "data/UnsavedFile.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/PascalConv.h"
#include "platform/SafeFile.h"

namespace {

// The length is passed explicitly because a string_view need not end in a null character.
QString Name(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Any widget other than a line edit or combo box, or no widget at all, gives an empty string, and
// that is what a kCfgText key then saves.
std::string TextOf(const QWidget* control) {
  if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text().toStdString();
  if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
    return combo->currentText().toStdString();
  }
  return {};
}

// A combo selects the item whose text matches exactly; with no match findText gives -1, so the box
// is left with no item, and an editable combo then shows the text itself.
void SetText(QWidget* control, const std::string& text) {
  const QString value = QString::fromStdString(text);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(value);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    const int item = combo->findText(value, Qt::MatchExactly);
    combo->setCurrentIndex(item);
    if (item < 0 && combo->isEditable()) combo->setEditText(value);
  }
}

}  // namespace

// For a box of 4 items the range reads "0 - 3".
std::string CfgBadItemIndexText(std::string_view key, int lastItem) {
  return "Nesprávná hodnota klíče \"" + std::string(key) + "\" v souboru (0 - " +
         std::to_string(lastItem) + "), ponechána původní hodnota";
}

// A cancelled dialog writes nothing; the INI starts empty, so the file holds only the keys listed.
void SaveCfgFile(QWidget& form, std::span<const CfgKey> keys) {
  std::string path;
  if (!platform::ChooseFile(platform::FileDialogMode::Save, {}, kCfgFilter, kCfgExt, path)) return;
  platform::TIniFile ini = platform::TIniFile::FromText({});
  for (const CfgKey& key : keys) {
    const std::string name(key.key);
    QWidget* control = form.findChild<QWidget*>(Name(key.control));
    switch (key.kind) {
      case kCfgText:
        ini.WriteString(kCfgSection, name, TextOf(control));
        break;
      case kCfgItemIndex:
        // The casts below assume each key's kind matches its control's class.
        ini.WriteInteger(kCfgSection, name, qobject_cast<QComboBox*>(control)->currentIndex());
        break;
      case kCfgValue:
        ini.WriteInteger(kCfgSection, name, qobject_cast<QSpinBox*>(control)->value());
        break;
      case kCfgBool:
        ini.WriteBool(kCfgSection, name, qobject_cast<QCheckBox*>(control)->isChecked());
        break;
    }
  }
  // All keys are gathered before this single write of the whole text.
  SaveWholeFile(kSavedSettings, path, ini.ToText());
}

void OpenCfgFile(QWidget& form, std::span<const CfgKey> keys,
                 const std::function<bool(const CfgKey&, const QWidget*)>& keep) {
  std::string path;
  if (!platform::ChooseFile(platform::FileDialogMode::Open, {}, kCfgFilter, kCfgExt, path)) return;
  std::string text;
  platform::FileFailure failure;
  // Any result other than kRead, such as a file over the limit, is refused below as not a
  // configuration file; only kFailed gets the unreadable-file box.
  const platform::FileRead read = platform::ReadFileAtMost(path, kCfgFileLimit, text, failure);
  if (read == platform::FileRead::kFailed) {
    ShowUnreadableFile(path, failure, kSettingsUnchanged);
    return;
  }
  const platform::TIniFile ini = platform::TIniFile::KeysFromText(text);
  // Both refusals happen before any control is touched, so neither case loads part of a file.
  if (read != platform::FileRead::kRead || !ini.SectionExists(kCfgSection)) {
    platform::ShowMessage(kMsgNotCfgFile, platform::MsgKind::Error, platform::mbOK);
    return;
  }
  for (const CfgKey& key : keys) {
    const std::string name(key.key);
    QWidget* control = form.findChild<QWidget*>(Name(key.control));
    // The ID key is never loaded, and the optional keep predicate can protect any other control;
    // an empty keep protects nothing.
    if (name == kCfgIdKey || (keep && keep(key, control))) continue;
    switch (key.kind) {
      case kCfgText:
        // The control's own text is the default, so a missing key leaves it as it is.
        SetText(control, ini.ReadString(kCfgSection, name, TextOf(control)));
        break;
      case kCfgItemIndex: {
        if (!ini.ValueExists(kCfgSection, name)) break;
        // -1 is how a box with no item is saved. Any other number no item
        // stands for would empty the box, and storing an empty box loses the
        // entry's value, so the box keeps what it shows and the user is told.
        auto* combo = qobject_cast<QComboBox*>(control);
        // Parsing the string here, rather than reading an integer, lets a non-number be reported.
        // With 3 items, "2" is selected, while "3" or "x" keeps the box and warns with "0 - 2".
        const auto item = platform::TryStrToInt(ini.ReadString(kCfgSection, name, {}));
        if (item && *item >= -1 && *item < combo->count()) {
          combo->setCurrentIndex(*item);
        } else {
          platform::ShowMessage(CfgBadItemIndexText(key.key, combo->count() - 1),
                                platform::MsgKind::Warning, platform::mbOK);
        }
        break;
      }
      case kCfgValue: {
        auto* spin = qobject_cast<QSpinBox*>(control);
        // The current value is the fallback for a missing key, and QSpinBox::setValue clamps to
        // the box's range.
        spin->setValue(ini.ReadInteger(kCfgSection, name, spin->value()));
        break;
      }
      case kCfgBool: {
        auto* box = qobject_cast<QCheckBox*>(control);
        box->setChecked(ini.ReadBool(kCfgSection, name, box->isChecked()));
        break;
      }
    }
  }
}
