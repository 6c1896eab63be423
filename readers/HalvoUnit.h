// The editor window of a Halvo unit.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "comm/UnitMemory.h"
#include "data/ReaderRecords.h"
#include "readers/ReaderSession.h"

namespace Ui {
class THalvoForm;
}

inline constexpr char kHalvoFileFilter[] = "Soubory Halvo|*.Halvo";
inline constexpr char kHalvoFileExt[] = "Halvo";
// The settings file's own section, beside one section per tab.
inline constexpr char kHalvoSection[] = "Halvo";
inline constexpr char kHalvoHelpFolder[] = "Halvo";
inline constexpr char kMsgNotHalvoFile[] = "Soubor neobsahuje nastavení jednotky Halvo";

class THalvoForm : public QWidget {
  Q_OBJECT

 public:
  explicit THalvoForm(QWidget* parent = nullptr);
  ~THalvoForm() override;

  // Shows a record in the window's controls (all but IDEdit) with its code
  // table; the selected entry's table becomes the one logins run under.
  // Nothing is sent.
  void ShowRecord(const THalvo& record);
  // The bus address the window's IDEdit shows.
  void SetUnitId(int id);
  // The write run's write of UnitList[index] into its unit; the outcome is
  // left in OperationSucceeded.
  void WriteFromList(int index);
  // The read run's read of UnitList[index] from its unit, login included.
  static void ReadFromList(int index);

  // Logs in to the unit at bus address id, trying `ownPassword` first, then
  // the window's last password, AccessPassword and the login dialog; a table
  // chosen in the dialog becomes entry `entryIndex`'s. True once accepted.
  bool ObtainAccess(int id, const std::optional<std::string>& ownPassword = {},
                    int entryIndex = -1);
  // EEPROM and code table of the unit under the login in force; false (image
  // emptied) after a failure, which it reports itself. With `showProgress`
  // the steps are named and a failure gives the window back first.
  bool ReadDeviceMemory(int id, bool showProgress, TDevMemory& image);
  // Packs the record and writes it to the unit answering at oldId, which
  // takes newId with the first block. `moved` tells whether it did.
  bool WriteDeviceMemory(int oldId, int newId, bool showProgress, const THalvo& record,
                         QWidget* window, bool* moved = nullptr);
  // The record from the images (EEPROM 168 or 192 bytes, FLASH 256); a
  // shorter image leaves what it would hold.
  static void UnpackImage(THalvo& record, const TDevMemory& image);
  // Fresh images from the record; byte 0 (the bus address) is left 0.
  static void PackImage(const THalvo& record, TDevMemory& image);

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

  // The outcome of the last "Změnit".
  bool ChangesAccepted = false;
  // The window's login state and its memory session.
  ReaderSession& Session() { return session_; }
  // The code table the window shows, which "Změnit" stores.
  const CodeTableArray& ShownCodeTable() const { return shownTable_; }

 private:
  // Writes entry `index` to the unit answering at `startId`; `window` is the
  // one the command disabled.
  bool WriteEntry(std::int32_t index, std::int32_t startId, QWidget* window);
  void SaveSettings(const std::string& path);
  void LoadSettings(const std::string& path);

  std::unique_ptr<Ui::THalvoForm> ui;
  ReaderSession session_;
  // The record's table the window shows: showing a record, a file and a
  // successful read replace it, "Změnit" stores it.
  CodeTableArray shownTable_{};
};

// Created at start with the other windows.
extern THalvoForm* HalvoForm;

struct UnitKind;
// The Halvo's entry of the unit-kind registry.
const UnitKind& HalvoKind();
