// A field table on an editor window: the record shown in the controls, the
// controls checked and stored into a record, and the controls in the
// editor's settings file. Controls are found by their object name under
// the window's form.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/IniFile.h"
#include "data/FieldTable.h"

class QWidget;

inline constexpr char kMsgAllowInvalidCode[] = "Chcete povolit neplatné heslo?";

// The row's control when `form` has one of that name and of the class its
// kind needs, else nullptr.
QWidget* FieldControlWidget(QWidget* form, const FieldControl& control);
// What is wrong with the row's control in `form`, empty when nothing: it is
// missing, of another class, or a password edit that shows its text.
std::string FieldControlProblem(QWidget* form, const FieldControl& control);

// The pieces for one control; the templates below walk the rows with them.
void ShowFieldNumber(QWidget* widget, const FieldControl& control, std::int32_t value);
void ShowFieldBytes(QWidget* widget, const FieldControl& control,
                    std::span<const std::uint8_t> bytes, bool isSigned);
void ShowFieldText(QWidget* widget, const std::string& text);
// False after the row's message has been shown and the control focused.
bool ReadFieldNumber(QWidget* widget, const FieldControl& control, const FieldCheck& check,
                     std::int32_t& value);
bool ReadFieldBytes(QWidget* widget, const FieldControl& control, const FieldCheck& check,
                    std::span<std::uint8_t> bytes, bool isSigned);
std::string FieldText(QWidget* widget);
bool FieldChecked(QWidget* widget);
// A settings-file value: check boxes as booleans, other controls as their text.
void WriteFieldSetting(platform::TIniFile& ini, const std::string& section, const char* key,
                       QWidget* widget);
// A missing key leaves the control; a combo given one of its items' texts
// shows that item, any other text none.
void ReadFieldSetting(const platform::TIniFile& ini, const std::string& section, const char* key,
                      QWidget* widget);

// Every row with a control shows its field; the rest of the window is left
// (also the controls of rows without a member, which only a settings file sets).
template <typename R>
void ShowFields(QWidget* form, const FieldTable<R>& table, const R& record) {
  for (const FieldRow<R>& row : table.rows) {
    QWidget* widget = FieldControlWidget(form, row.control);
    if (!widget || std::holds_alternative<std::monostate>(row.member)) continue;
    if (const std::string* text = MemberText(record, row.member)) {
      ShowFieldText(widget, *text);
    } else if (const auto bytes = MemberBytes(record, row.member); !bytes.empty()) {
      ShowFieldBytes(widget, row.control, bytes, MemberIsSigned(row.member));
    } else {
      ShowFieldNumber(widget, row.control, FieldNumber(record, row));
    }
  }
}

// The controls into `record`, checked in the rows' order; false after the
// first bad one has been reported, `record` then unchanged. A number shown
// by check boxes is built from them alone: its other bits become 0.
template <typename R>
bool StoreFields(QWidget* form, const FieldTable<R>& table, R& record) {
  R result = record;
  for (const FieldRow<R>& row : table.rows) {
    if (row.control.kind == ControlKind::CheckBit) SetMemberNumber(result, row.member, 0);
  }
  for (const FieldRow<R>& row : table.rows) {
    QWidget* widget = FieldControlWidget(form, row.control);
    if (!widget || std::holds_alternative<std::monostate>(row.member)) continue;
    if (std::string* text = MemberText(result, row.member)) {
      *text = FieldText(widget);
    } else if (const auto bytes = MemberBytes(result, row.member); !bytes.empty()) {
      if (!ReadFieldBytes(widget, row.control, row.check, bytes, MemberIsSigned(row.member))) {
        return false;
      }
    } else if (row.control.kind == ControlKind::CheckBit) {
      SetFieldNumber(result, row, FieldChecked(widget) ? 1 : 0);
    } else {
      std::int32_t value = FieldNumber(result, row);
      if (!ReadFieldNumber(widget, row.control, row.check, value)) return false;
      SetFieldNumber(result, row, value);
    }
  }
  record = std::move(result);
  return true;
}

// The rows with a settings key and a control, in the keys' order, each with
// the section `sectionOf(row, widget)` gives it; none skips the row.
template <typename R, typename SectionOf, typename Use>
void ForEachFieldSetting(QWidget* form, const FieldTable<R>& table, SectionOf sectionOf, Use use) {
  for (const FieldRow<R>* row : RowsInKeyOrder(table, &FieldRow<R>::settings)) {
    QWidget* widget = FieldControlWidget(form, row->control);
    if (!widget) continue;
    if (const std::optional<std::string> section = sectionOf(*row, widget)) {
      use(*section, row->settings.key, widget);
    }
  }
}

// The row's own section when it names one, else `section`.
template <typename R>
auto OwnSectionOr(const std::string& section) {
  return [section](const FieldRow<R>& row, QWidget*) -> std::optional<std::string> {
    return row.settings.section ? std::string(row.settings.section) : section;
  };
}

// The caption of the tab sheet `widget` sits on directly, empty when none.
std::string SheetCaptionOf(const QWidget* widget);

// The rows' settings keys in their order, each in its own section when it
// names one; an existing file keeps its other keys.
template <typename R>
void WriteFieldSettings(QWidget* form, const FieldTable<R>& table, platform::TIniFile& ini,
                        const std::string& section) {
  ForEachFieldSetting(form, table, OwnSectionOr<R>(section),
                      [&](const std::string& s, const char* key, QWidget* widget) {
                        WriteFieldSetting(ini, s, key, widget);
                      });
}

template <typename R>
void ReadFieldSettings(QWidget* form, const FieldTable<R>& table, const platform::TIniFile& ini,
                       const std::string& section) {
  ForEachFieldSetting(form, table, OwnSectionOr<R>(section),
                      [&](const std::string& s, const char* key, QWidget* widget) {
                        ReadFieldSetting(ini, s, key, widget);
                      });
}

// Files with one section per tab: each row's key goes to the section named
// by the caption of the tab its control sits on.
template <typename R>
void WriteFieldSettingsByTab(QWidget* form, const FieldTable<R>& table, platform::TIniFile& ini) {
  ForEachFieldSetting(
      form, table,
      [](const FieldRow<R>&, QWidget* widget) -> std::optional<std::string> {
        return SheetCaptionOf(widget);
      },
      [&](const std::string& s, const char* key, QWidget* widget) {
        WriteFieldSetting(ini, s, key, widget);
      });
}

template <typename R>
void ReadFieldSettingsByTab(QWidget* form, const FieldTable<R>& table,
                            const platform::TIniFile& ini) {
  ForEachFieldSetting(
      form, table,
      [](const FieldRow<R>&, QWidget* widget) -> std::optional<std::string> {
        return SheetCaptionOf(widget);
      },
      [&](const std::string& s, const char* key, QWidget* widget) {
        ReadFieldSetting(ini, s, key, widget);
      });
}

// Only the rows that name their own section; sections come in the order of
// their first key.
template <typename R>
auto OwnSectionOnly() {
  return [](const FieldRow<R>& row, QWidget*) -> std::optional<std::string> {
    if (!row.settings.section) return std::nullopt;
    return std::string(row.settings.section);
  };
}

template <typename R>
void WriteSectionedFieldSettings(QWidget* form, const FieldTable<R>& table,
                                 platform::TIniFile& ini) {
  ForEachFieldSetting(form, table, OwnSectionOnly<R>(),
                      [&](const std::string& s, const char* key, QWidget* widget) {
                        WriteFieldSetting(ini, s, key, widget);
                      });
}

// A missing key (a file of another reader, say) leaves its control.
template <typename R>
void ReadSectionedFieldSettings(QWidget* form, const FieldTable<R>& table,
                                const platform::TIniFile& ini) {
  ForEachFieldSetting(form, table, OwnSectionOnly<R>(),
                      [&](const std::string& s, const char* key, QWidget* widget) {
                        ReadFieldSetting(ini, s, key, widget);
                      });
}
