// A card as the card grids show it: one text per field, the ID plain (not in
// its display form). The card files and the card dialogs speak in these too.
#pragma once

#include <cstddef>
#include <string>

struct CardRow {
  std::string role;
  std::string type;
  std::string from;  // h:mm
  std::string to;
  std::string days;  // day digits
  std::string name;
  std::string id;

  friend bool operator==(const CardRow&, const CardRow&) = default;
};

// The fields of a card row.
enum class CardField : int { Role, Type, Id, From, To, Days, Name };
inline constexpr std::size_t kCardFields = 7;

inline const std::string& FieldOf(const CardRow& row, CardField field) {
  switch (field) {
    case CardField::Role:
      return row.role;
    case CardField::Type:
      return row.type;
    case CardField::Id:
      return row.id;
    case CardField::From:
      return row.from;
    case CardField::To:
      return row.to;
    case CardField::Days:
      return row.days;
    case CardField::Name:
      break;
  }
  return row.name;
}

inline std::string& FieldOf(CardRow& row, CardField field) {
  return const_cast<std::string&>(FieldOf(static_cast<const CardRow&>(row), field));
}
