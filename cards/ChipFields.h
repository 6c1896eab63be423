// What the PN512 editor's chip tab and the card wizard share on the screen:
// the permission grid (names and a "Povolit" column holding "1" or "0"),
// copying a key field with its Text/Hex choice, and the days button.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "comm/CardProtocol.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

inline constexpr int kPermissionNameColumn = 0;
inline constexpr int kPermissionAllowColumn = 1;
inline constexpr char kPermissionTicked[] = "1";
inline constexpr char kPermissionUnticked[] = "0";

// Two columns "Jméno" and "Povolit", `rows` rows, the pop-up menu left to the window.
void SetUpPermissionGrid(QTableWidget* grid, int rows);
QString PermissionCell(const QTableWidget* grid, int row, int column);
// The "Povolit" cells are not typed into; a click ticks or unticks them.
void SetPermissionCell(QTableWidget* grid, int row, int column, const QString& text);
void ToggleOnAllowClick(QTableWidget* grid);
// Both columns of every row `to` has; a row `from` lacks gives empty cells.
void CopyPermissionGrid(const QTableWidget* from, QTableWidget* to);

// The record's permission mask: a bit for each row whose "Povolit" is
// ticked. A grid with more rows than the mask holds says so once and gives
// the rows that fit.
std::array<std::uint8_t, kRecordMaskBytes> PermissionMask(const QTableWidget* grid);

// The target emptied, given the source's choice, then the source's text:
// no conversion runs, whatever the choices were.
void CopyKeyField(const QPlainTextEdit* fromMemo, const QGroupBox* fromChoice,
                  QPlainTextEdit* toMemo, QGroupBox* toChoice);

// The days dialog ticked from the edit's digits; with OK the edit gets the
// digits 1-7 of the days ticked, ascending.
void ChooseDaysFor(QLineEdit* edit);
