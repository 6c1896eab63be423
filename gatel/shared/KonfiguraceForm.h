// The configuration tab's number fields on either Gatel editor, walked from
// kKonfiguraceIntFields: each row's control (found by its objectName under
// the window's form) shows its field, and is checked and stored into it.
// What the control is decides how it shows and reads: a line edit in the
// row's notation, a spin box or a range edit within its own bounds, a combo
// box as an item index or a typed number. Fields no row describes are the
// editors' own hand code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "data/Konfigurace.h"

class QWidget;

// Every row the generation's block holds that has a control in `form`.
void ShowKonfiguraceFields(QWidget* form, GatelGeneration generation, const TKonfigurace& k);

// The named rows' controls in the given order, each into its field; false
// after the first bad one's message (an error box), the fields before it
// stored. The first generation reads whole numbers as digits only and
// seconds as a decimal number; the 2015 reads whole numbers as Pascal does
// ("$" hex, a sign) and seconds exactly.
bool StoreKonfiguraceFields(QWidget* form, GatelGeneration generation,
                            std::span<const std::string_view> fields, TKonfigurace& k);

// One row's control read and checked; false after its message.
bool ReadKonfiguraceField(QWidget* form, GatelGeneration generation,
                          const KonfiguraceIntField& field, std::int32_t& value);

// The row's control in `form`, nullptr when it has none there.
QWidget* KonfiguraceControl(QWidget* form, const KonfiguraceIntField& field);

// A line edit's text as the generation reads a number in that notation;
// nullopt when it is none.
std::optional<std::int64_t> KonfiguraceNumber(const std::string& text, GatelGeneration generation,
                                              KonfiguraceNotation notation);
