// The editor window of a reader interface.
#pragma once

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "comm/UnitMemory.h"
#include "data/ReaderRecords.h"
#include "readers/ReaderSession.h"

namespace Ui {
class TRozhraniCteckyForm;
}

inline constexpr char kRozhraniFileFilter[] = "Soubory Rozhraní čtečky|*.RozhraniCtecky";
inline constexpr char kRozhraniFileExt[] = "RozhraniCtecky";
inline constexpr char kRozhraniSection[] = "RozhraniCtecky";
inline constexpr char kRozhraniHelpFolder[] = "RozhraniCtecky";

class TRozhraniCteckyForm : public QWidget {
  Q_OBJECT

 public:
  explicit TRozhraniCteckyForm(QWidget* parent = nullptr);
  ~TRozhraniCteckyForm() override;

  // Shows a record in the window's controls (all but IDEdit) with its code
  // table; the selected entry's table becomes the one logins run under.
  // Nothing is sent.
  void ShowRecord(const TRozhraniCtecky& record);
  // The bus address the window's IDEdit shows.
  void SetUnitId(int id);
  // The write run's write of UnitList[index] into its unit; the outcome is
  // left in OperationSucceeded.
  void WriteFromList(int index);
  // The read run's read of UnitList[index] from its unit, login included;
  // works also while the window does not exist.
  static void ReadFromList(int index);

  // The challenge-response login to the reader interface at bus address id;
  // true when the unit accepted the password (the answer's byte 5 only).
  bool RequestAccess(int id, const std::string& password, bool showErrors);
  // The record from a memory image (EEPROM 96 bytes, FLASH 256 bytes); bytes
  // the image does not hold count as 0.
  static void UnpackImage(TRozhraniCtecky& record, const TDevMemory& image);
  // Fresh images from the record; byte 0 (the bus address) is left 0.
  static void PackImage(const TRozhraniCtecky& record, TDevMemory& image);

  void ZmenitButtonClick();
  void ReadButtonClick();
  void WriteButtonClick();
  void ResetBtnClick();
  void ExistButtonClick();
  void HWIDButtonClick();
  void BitBtn2Click();  // "Přístup"
  void BitBtn1Click();  // "Šifrovací tabulka"
  void BitBtn3Click();  // "Uložit š. tabulku"
  void SaveButtonClick();
  void OpenButtonClick();
  void HelpButtonClick();
  void ServisBtnClick();

  // The outcome of the last "Změnit".
  bool ZmenitOK = false;
  // The code table the window shows, which "Změnit" stores.
  const CodeTableArray& ShownCodeTable() const { return shownTable_; }

 private:
  // The controls into `record`, checked in their order; false after the
  // first bad one has been reported.
  bool ReadControls(TRozhraniCtecky& record);
  // Writes entry `index` to the unit answering at `startId`; `window` is the
  // one the command disabled.
  bool WriteEntry(std::int32_t index, std::int32_t startId, QWidget* window);
  void SaveSettings(const std::string& path);
  void LoadSettings(const std::string& path);

  std::unique_ptr<Ui::TRozhraniCteckyForm> ui;
  // The window's login state and its memory session.
  ReaderSession session_;
  // The record's table the window shows: showing a record, a file and a
  // successful read replace it, "Změnit" stores it.
  CodeTableArray shownTable_{};
};

// Created at start with the other windows.
extern TRozhraniCteckyForm* RozhraniCteckyForm;

struct UnitKind;
// The reader interface's entry of the unit-kind registry.
const UnitKind& RozhraniCteckyKind();
