// The editor window of a Quibo reader.
#pragma once

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "data/CteckaQuiboImage.h"
#include "data/ReaderRecords.h"

class EditorCommand;

namespace Ui {
class TCteckaQuiboForm;
}

inline constexpr char kQuiboFileFilter[] = "Soubory čtečky|*.Ctecka";
inline constexpr char kQuiboFileExt[] = "Ctecka";
inline constexpr char kQuiboSection[] = "Konfigurace";
inline constexpr char kQuiboHelpFile[] = "Devices/Čtečka Quibo.htm";

class TCteckaQuiboForm : public QWidget {
  Q_OBJECT

 public:
  explicit TCteckaQuiboForm(QWidget* parent = nullptr);
  ~TCteckaQuiboForm() override;

  // Shows a record in the window's controls (all but IDEdit); nothing is sent.
  void ShowRecord(const TCteckaQuibo& record);
  // The bus address the window's IDEdit shows.
  void SetUnitId(int id);
  // The write run's write of entry `index` of the unit list into its unit, from the entry's
  // own record; the outcome is left in OperationSucceeded.
  void WriteFromList(int index);
  // The read run's read of entry `index` of the unit list from its unit; works also while
  // the window does not exist.
  static void ReadFromList(int index);

  // The eight settings from bytes 1 to 8 of the unit's 9-byte EEPROM image
  // (byte 0 is its bus address); bytes the image does not hold count as 0.
  static void UnpackImage(TCteckaQuibo& record, std::span<const std::uint8_t> image);
  // The 9-byte image of the record, the unit's bus address in byte 0.
  static QuiboImage PackImage(const TCteckaQuibo& record, std::uint8_t address);

  void ZmenitButtonClick();
  void ReadButtonClick();
  void WriteButtonClick();
  void OpenButtonClick();
  void SaveButtonClick();
  void HWIDButtonClick();
  void ExistButtonClick();
  void HelpButtonClick();

  // The outcome of the last "Změnit"; "Zapsat" writes only after a good one.
  bool ChangesAccepted = false;

 private:
  // Writes entry `index` to the unit answering at `startId`, opened for
  // configuration under `command`.
  bool WriteEntry(std::int32_t index, std::int32_t startId, EditorCommand& command);
  void SaveSettings(const std::string& path);
  void LoadSettings(const std::string& path);

  std::unique_ptr<Ui::TCteckaQuiboForm> ui;
};

// Created at start with the other windows.
extern TCteckaQuiboForm* CteckaQuiboForm;

struct UnitKind;
// The Quibo reader's entry of the unit-kind registry.
const UnitKind& CteckaQuiboKind();
