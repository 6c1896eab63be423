// The editor window of a Bluetooth reader.
#pragma once

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "comm/UnitMemory.h"
#include "data/ReaderRecords.h"
#include "readers/ReaderSession.h"

namespace Ui {
class TCteckaBTForm;
}
class QTableWidget;
class QTimer;

inline constexpr char kBTFileFilter[] = "Soubory čtečky Bluetooth|*.CteckaBT";
inline constexpr char kBTFileExt[] = "CteckaBT";
inline constexpr char kBTHelpFolder[] = "CteckaBT";
inline constexpr char kMsgNotBTFile[] = "Soubor neobsahuje nastavení čtečky Bluetooth";
inline constexpr char kMsgDuplicateDeviceId[] = "ID již existuje v seznamu";
inline constexpr char kMsgDeviceNotAdded[] = "Došlo k chybě, zařízení nebylo přidáno";
inline constexpr char kMsgNoDeviceYet[] = "Žádné zařízení nebylo ještě připojeno";
inline constexpr char kMsgDeviceListReadFailed[] = "Chyba při načítání seznamu kódů";

class TCteckaBTForm : public QWidget {
  Q_OBJECT

 public:
  explicit TCteckaBTForm(QWidget* parent = nullptr);
  ~TCteckaBTForm() override;

  // Shows a record in the window's controls (all but IDEdit) with its code
  // table; the selected entry's table becomes the one logins run under.
  // Nothing is sent.
  void ShowRecord(const TCteckaBT& record);
  // The bus address the window's IDEdit shows.
  void SetUnitId(int id);
  // The write run's write of UnitList[index] into its unit; the outcome is
  // left in OperationSucceeded.
  void WriteFromList(int index);
  // The read run's read of UnitList[index] from its unit, login included;
  // works also while the window does not exist.
  static void ReadFromList(int index);

  // The login to the reader at bus address id: 1 a plain session, 2 an
  // enciphered one, 0 refused or failed.
  int RequestAccess(int id, const std::string& password, bool showErrors);
  // The caller's password is not asked for: LoginPassword, AccessPassword,
  // then the login dialog.
  bool ObtainAccess(int id);
  // EEPROM, code table and device list of the reader under the login in
  // force; false (image emptied) after a failure or Stop, which it reports
  // itself. With `windowHandling` a failure first gives the window back.
  bool ReadDeviceMemory(int id, bool windowHandling, TDevMemory& image);
  // Packs `record` and writes it to the unit answering at `oldId`, which
  // takes `newId`; `moved` tells whether it did.
  bool WriteDeviceMemory(int oldId, int newId, const TCteckaBT& record, bool windowHandling,
                         bool* moved = nullptr);
  // The ID of the device the reader saw last, as hex digits; empty after a
  // failure, which it reports.
  void FetchLastBTDevice(int id, std::string& idText);
  static void UnpackImage(TCteckaBT& record, const TDevMemory& image);
  static void PackImage(const TCteckaBT& record, TDevMemory& image);

  void ZmenitButtonClick();
  void ReadButtonClick();
  void WriteButtonClick();
  void HWIDButtonClick();
  void ExistButtonClick();
  void ClrPristupBtnClick();
  void LoadSTBtnClick();
  void SaveSTBtnClick();
  void OpenButtonClick();
  void SaveButtonClick();
  void HelpButtonClick();
  void ServisBtnClick();
  void PridatPosledniBtnClick();
  void NahraditBtnClick();
  void UpBtnClick();
  void DownBtnClick();
  void OdstranitBtnClick();
  void SmazatBtnClick();

  // The pairing relay of tab "Připojení": the tab and its buttons switch it,
  // each tick of IdleTimer1 is one pass over the unit's waiting packets.
  void PageControl1Change(int tab);
  void IdleTimer1Timer();
  void InitBtnClick();
  void ResetBtnClick();
  void PristupBtnClick();
  // Every 500 ms while the relay is on.
  QTimer* IdleTimer1 = nullptr;

  // True when `id` already stands in the device list; that row is then
  // selected and the box shown.
  bool CheckDuplicateDeviceId(const std::string& id);
  void SaveSettings(const std::string& path);
  void LoadSettings(const std::string& path);

  // The window's login state (LoginLevel, LoginPassword, LoginSessionKey)
  // and its memory session.
  ReaderSession& Session() { return session_; }
  // The outcome of the last "Změnit".
  bool ChangesAccepted = false;
  // The code table the window shows, which "Změnit" stores.
  const CodeTableArray& ShownCodeTable() const { return shownTable_; }

 private:
  bool ReadTargets(QTableWidget* grid, const char* message,
                   std::array<std::uint8_t, kReaderOpenTargetCount>& targets,
                   std::array<std::string, kReaderOpenTargetCount>& names);
  bool ReadDeviceList(std::vector<TKartaCteckyBT>& devices);
  // Writes entry `index` to the unit answering at `startId`.
  bool WriteEntry(std::int32_t index, std::int32_t startId);
  // The last device's ID, checked against the list; empty when there is none
  // to take.
  std::string NewDeviceId();

  // The relay's pieces: whether its tab is the active one, its switch, one
  // packet of the unit (false ends the pass) and the answer to a request for
  // the code (false ends the pass).
  bool RelayTabActive() const;
  void SetRelay(bool on);
  void SetRelayLabel(const char* text);
  // The relay ends with the window and with the hardware it talks through.
  void TieRelay();
  bool RelayPacket(std::int32_t id, const std::uint8_t* packet);
  bool AnswerCodeRequest(std::int32_t id, std::uint8_t mode);
  // `handler` as a click runs it: at once, or after the relay's pass when one
  // runs (its poll lets events through).
  std::function<void()> AfterRelayPass(std::function<void()> handler);
  void RunQueuedCommand();

  std::unique_ptr<Ui::TCteckaBTForm> ui;
  ReaderSession session_;
  // The record's table the window shows: showing a record, a file and a
  // successful read replace it, "Změnit" stores it.
  CodeTableArray shownTable_{};
  bool relayPassRunning_ = false;
  std::function<void()> queuedCommand_;
};

// Created at start with the other windows.
extern TCteckaBTForm* CteckaBTForm;

struct UnitKind;
// The Bluetooth reader's entry of the unit-kind registry.
const UnitKind& CteckaBTKind();
