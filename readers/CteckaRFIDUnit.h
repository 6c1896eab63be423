// The editor window of an RFID reader.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "comm/UnitMemory.h"
#include "data/ReaderRecords.h"
#include "readers/ReaderSession.h"

namespace Ui {
class TCteckaRFIDForm;
}

inline constexpr char kRfidFileFilter[] = "Soubory čtečky|*.Ctecka";
inline constexpr char kRfidFileExt[] = "Ctecka";
inline constexpr char kRfidHelpFolder[] = "CteckaRFID";

class TCteckaRFIDForm : public QWidget {
  Q_OBJECT

 public:
  explicit TCteckaRFIDForm(QWidget* parent = nullptr);
  ~TCteckaRFIDForm() override;

  // Shows a record in the window's controls (all but IDEdit) with its code
  // table; the selected entry's table becomes the one logins run under.
  // Nothing is sent.
  void ShowRecord(const TCteckaRFID& record);
  // The bus address the window's IDEdit shows.
  void SetUnitId(int id);
  // The write run's write of UnitList[index] into its unit; the outcome is
  // left in OperationSucceeded.
  void WriteFromList(int index);
  // The read run's read of UnitList[index] from its unit, login included;
  // works also while the window does not exist.
  static void ReadFromList(int index);

  // The login to the unit at bus address id: LoginPassword, AccessPassword,
  // then the login dialog; true when one was accepted.
  bool ObtainAccess(int id);
  // EEPROM and code table of the unit under the login in force; false (image
  // emptied) after a failure, which it reports itself. With `showProgress`
  // the steps are named and a failure gives the window back first.
  bool ReadDeviceMemory(int id, bool showProgress, TDevMemory& image);
  // The record packed and written to the unit answering at `oldId`, which
  // takes `newId` with the first block; true (and OperationSucceeded) when
  // all was written. `moved` tells whether the unit took `newId`.
  bool WriteDeviceMemory(int oldId, int newId, bool showProgress, const TCteckaRFID& record,
                         bool* moved = nullptr);
  // The record from the images; an EEPROM shorter than 115 bytes leaves the
  // settings, a FLASH shorter than 256 the code table.
  static void UnpackImage(TCteckaRFID& record, const TDevMemory& image);
  // Fresh images of 115 and 256 bytes; byte 0 (the bus address) is left 0.
  static void PackImage(const TCteckaRFID& record, TDevMemory& image);

  void ZmenitButtonClick();
  void ReadButtonClick();
  void WriteButtonClick();
  void OpenButtonClick();
  void SaveButtonClick();
  void LoadSTBtnClick();
  void SaveSTBtnClick();
  void PristupBtnClick();
  void HWIDButtonClick();
  void ExistButtonClick();
  void HelpButtonClick();

  // The window's login state: LoginLevel, LoginPassword, LoginSessionKey.
  const ReaderSession& Session() const { return session_; }
  // The outcome of the last "Změnit".
  bool ChangesAccepted = false;
  // The code table the window shows, which "Změnit" stores.
  const CodeTableArray& ShownCodeTable() const { return shown_.CodeTable; }

 private:
  // Writes entry `index` to the unit answering at `startId`; the entry
  // takes the table written, or keeps its old address when the unit did not
  // take the new one.
  bool WriteEntry(std::int32_t index, std::int32_t startId);
  void SaveSettings(const std::string& path);
  void LoadSettings(const std::string& path);

  std::unique_ptr<Ui::TCteckaRFIDForm> ui;
  ReaderSession session_;
  // The record shown last (the entry's, or the unit's after "Přečíst"):
  // "Změnit" keeps what no control shows as this record has it, and its
  // table is the one the window shows (a loaded file replaces it).
  TCteckaRFID shown_;
};

// Created at start with the other windows.
extern TCteckaRFIDForm* CteckaRFIDForm;

struct UnitKind;
// The RFID reader's entry of the unit-kind registry.
const UnitKind& CteckaRFIDKind();
