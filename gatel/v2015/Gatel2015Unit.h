// The editor window of a Gatel 2015 unit. One class, split by concern:
// Gatel2015Unit.cpp (the frame: tabs, menus, showing a unit),
// Gatel2015Config.cpp (the configuration tabs, their checks and buttons),
// Gatel2015Transfer.cpp (reading and writing the configuration block),
// Gatel2015CardTransfer.cpp (reading and writing the cards),
// Gatel2015Login.cpp (the direct login and the code table),
// Gatel2015Files.cpp (the ".cfg" file), Gatel2015Cards.cpp (the "Karty"
// tab, its grid in Gatel2015CardGrid), Gatel2015Steps.cpp (the steps the
// unit commands share), Gatel2015UnitCommands.cpp (the single commands),
// Gatel2015Regimes.cpp (the security regimes) and
// Gatel2015Clock.cpp (the clock).
#pragma once

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/Konfigurace.h"
#include "editing/DirectUnit.h"
#include "platform/FtdiDriver.h"

class QAction;
struct EncipheredCommand;
class TCardGrid;
class TGatel2015RecordsModel;
class TKarta2015Form;
class QComboBox;
class QActionGroup;
class QMenu;
class QTimer;
class QSpinBox;

namespace Ui {
class TGatel2015Form;
}

// The window's texts the users see in its boxes.
inline constexpr char kMsgSelectCompatibleHardware[] = "Vyberte kompatibilní hardware";
inline constexpr char kMsgNoReadPermission[] = "Nemáte oprávnění pro čtení konfigurace";
inline constexpr char kMsgConfigReadFailed[] = "Čtení konfigurace selhalo";
inline constexpr char kMsgDataReadFailed[] = "Čtení dat selhalo";
inline constexpr char kMsgConfigReadRetry[] = "Nepodařilo se přečíst konfiguraci. Opakovat?";
inline constexpr char kMsgNotEnoughPermission[] = "Nemáte dostatečné oprávnění";
inline constexpr char kMsgConfigWriteFailed1[] = "Zápis konfigurace selhal (1)";
inline constexpr char kMsgConfigWriteFailed2[] = "Zápis konfigurace selhal (2)";
inline constexpr char kMsgConfigWriteFailed3[] = "Zápis konfigurace selhal (3)";
inline constexpr char kCaptionPrefix2015[] = "Jednotka Gatel v.2: ";
inline constexpr char kMsgCommandNoPermission[] = "Nemáte oprávnění";
inline constexpr char kMsgConfigInitFailed[] = "Chyba inicializace konfigurace";

class TGatel2015Form : public QWidget {
  Q_OBJECT

 public:
  explicit TGatel2015Form(QWidget* parent = nullptr);
  ~TGatel2015Form() override;

  // ---- Routines of the main window's runs ----
  // Fills the window from UnitList[index] without talking to the unit.
  void ShowUnitData(int index);
  // The direct login (USB, Bluetooth) until the level is reached or the user
  // gives up; the caller reads AccessStatus.
  void ObtainAccess(int index, int level);
  // The write run hands over the entry's configuration before writing.
  void SetPrivateConfiguration(const TKonfigurace& konfigurace);
  const TKonfigurace& PrivateConfiguration() const { return Konfigurace; }
  // Result in OperationSucceeded, which they also return.
  bool ReadConfiguration(int index);
  bool WriteConfiguration(int index);
  // These replace the entry's card list, record list or code table only with
  // a whole read and leave OperationSucceeded alone; true when the entry was
  // replaced. A read that failed or was stopped says so.
  bool ReadCards(int index);
  bool ReadRecords(int index);
  bool ReadCodeTable(int index);
  // Result in OperationSucceeded. A list the unit cannot hold (its capacity
  // asked anew) is refused before the unit's cards are touched.
  bool WriteCards(int index);
  bool WriteCodeTable(int index);
  // "Konec konfigurace": the unit leaves configuration mode.
  void ZapomenoutBtnClick();
  void SetPouzitCtecku(int value);
  // Commands that talk to the unit leave "Auto iButton" first: "iButton"
  // becomes the marked source and Timer1 stops.
  void LeaveAutoIButton();
  // The enciphered extended open (the card write holds the door open with
  // action 1 and lets it close with 8), under the entry's code table.
  void OpenExtended(int index, int action, int extra);

  // ---- The last presented card ----
  void PridatPosledniBtnClick();
  void NahraditBtnClick();
  void MenuDataAutoiButtonClick();
  void Timer1Timer();
  void PridatZUSBClick();
  // One card from an opened USB RFID reader: its ID, empty when none came.
  std::string ReadUsbRfidCard(platform::FtHandle handle);
  // One card from an opened PN512 reader: its type code and ID (empty: none).
  std::pair<std::int32_t, std::string> ReadPn512Card(platform::FtHandle handle);
  // The ID the Auto iButton poll took last.
  std::string LastAutoCardId;

  // ---- The configuration tabs ----
  void ShowConfiguration(int index);
  bool StoreConfiguration();
  void EncodeConfiguration(std::uint8_t* block) const;

  // ---- The "Karty" tab ----
  // Fills the card grid from the unit's stored cards.
  void ShowCardList(int index);
  // A presented or pasted card appended from texts; false when refused.
  bool AddCardRow(int index, const std::string& role, const std::string& name,
                  const std::string& days, const std::string& to, const std::string& from,
                  const std::string& id, const std::string& type);
  // Card row `row` (counted from 1) overwritten; false when refused.
  bool ReplaceCardRow(int index, int row, const std::string& role, const std::string& name,
                      const std::string& days, const std::string& to, const std::string& from,
                      const std::string& id, const std::string& type);
  bool CheckCardRows();
  // The unit's card list replaced by the rows; only after CheckCardRows.
  void StoreCardRows(int index);
  // False when protected cards were changed and the user did not pick Ignore.
  bool CheckUndeletableCards(int index);
  // The security regime needs one among the unit's undeletable cards.
  bool HasMasterOrAccessCard(int index) const;
  std::string FormatIdForView(const std::string& plainId) const;
  void RefreshIdColumn();
  TCardGrid* CardGrid() const { return Cards; }
  void PotvrditBtnClick();
  // The card grid's "Přidat" and "Upravit" (the card dialog), and the card file's
  // "Uložit" and "Otevřít" (its open mode is the filter item chosen).
  void PridatMIClick();
  void UpravitMIClick();
  void SaveButtonClick();
  void OpenButtonClick();
  void VzorBtnClick();

  // ---- The "Záznamy" tab (Gatel2015Records.cpp) ----
  // Fills the grid from the unit's record list.
  void ShowRecordList(int index);
  TGatel2015RecordsModel* RecordsModel() const { return Records; }
  // Column 0 by date, the others by text.
  void PristupSGHeaderClick(int column);
  void PrecistZaznamyBtnClick();
  void UlozitZaznamyBtnClick();
  void OtevritZaznamyBtnClick();
  void SmazatZaznamyBtnClick();

  // ---- Handlers ----
  void PrecistKartyBtnClick();
  void ZapsatKartyBtnClick();
  void PrecistButtonClick();
  void ZapsatButtonClick();
  void PotvrditCfgBtnClick();
  void VzorCfgBtnClick();
  void SoundButtonClick(QSpinBox* edit);
  void NastavMaskuBtnClick();
  void NastavOtevDnyBtnClick();
  void PristupBtnClick();
  void UnlockButtonClick();
  void SuperModeBtnClick();
  void PrecistKClick();
  void ZapsatKClick();
  void VytvoritKClick();
  void UlozitKClick();
  void OtevritKClick();
  void UlozitButtonClick();
  // The unit commands (Gatel2015UnitCommands.cpp).
  void ExistujeButtonClick();
  void HWIDButtonClick();
  void ResetBtnClick();
  void OtevritDvereBtnClick();
  void PouzitCteckuBtnClick();
  void PingBtnClick();
  void ConfigBTBntClick();
  // The security regime shown in RKCB (Gatel2015Regimes.cpp).
  void ProvestRClick();
  void KvalitaSpojeniBtnClick();
  void NapovedaR1Click();
  void NapovedaRClick();
  void NapovedaR2Click();
  void OtevritButtonClick();

  // ---- The clock (Gatel2015Clock.cpp) ----
  void ZjistitCasBtnClick();
  // The right button gives the difference between the unit's and the PC's time.
  void ZjistitCasBtnMouseUp(Qt::MouseButton button);
  void NastavitCasBtnClick();
  void SerizeniHodinBtnClick();
  void ChybaHodinBtnClick();
  void TestMainOscClick();
  void TestSecOsc1Click();

  QMenu* PopupMenu1 = nullptr;
  QTimer* Timer1 = nullptr;
  QAction* ZHardwaroveID = nullptr;
  QAction* ZDveCisla = nullptr;
  QAction* ZDesitkoveCislo = nullptr;
  QAction* ZDesitkoveCislo1 = nullptr;
  QAction* ZDesitkoveCislo2 = nullptr;
  QAction* MenuDataVorlen = nullptr;
  QAction* MenuDataiButton = nullptr;
  QAction* MenuDataAutoiButton = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildPopupMenu();
  // The last presented card: its type text, ID and owner-name prefix, and
  // whether the unit is to end configuration once the card is placed.
  struct TakenCard2015 {
    std::string typeText;
    std::string id;
    std::string prefix;
    bool endAfter = false;
  };
  void ConnectLastCard();
  std::optional<TakenCard2015> TakeLastCard(int index, bool replace);
  std::optional<TakenCard2015> TakeUnitBusCard(int index);
  std::optional<TakenCard2015> TakeUnitDirectCard(int index, bool replace);
  // Adds the card, or with `replaceRow` (from 1) puts it in that row.
  void PlaceTakenCard(const TakenCard2015& card, int replaceRow);
  void ConnectCards();
  TKarta2015Form* CardDialog();
  void ConnectConfiguration();
  void ConnectCommands();
  void ConnectUnitCommands();
  void ConnectClock();
  // The selected unit of a clock command and its route: the bus, the direct
  // link, or neither (the unit's head then says why, or a link is closed);
  // index -1 when no line is selected.
  struct ClockRoute {
    int index = -1;
    bool bus = false;
    bool direct = false;
  };
  ClockRoute ClockTarget(bool leaveAutoIButton);
  // Under the unit's head: the bus login or the direct preparation; false
  // when the command ends.
  bool ClockAccess(const ClockRoute& route);
  void ShowUnitTime(bool difference);
  void OscillatorTest(std::uint8_t subCommand);
  // The line selected in the main window's list; -1 when none.
  int SelectedIndex() const;
  // The first steps of the device buttons: the connection must be one this
  // editor serves and a line selected; "Auto iButton" gives way to "iButton".
  // The selected index, or -1 to stop.
  int CommonStart();
  void RefreshCaption(int index);
  // The unit on the direct link: USB with the link open, or a 2015 unit over Bluetooth.
  bool DirectLink(int index) const;
  // On Bluetooth, a unit that does not answer is connected again.
  void ReconnectBluetooth(int index);
  // The first step of a command that talks to the unit: ReconnectBluetooth,
  // then the command's hold on the entry's unit (editing/DirectUnit.h), to be
  // kept for the whole command; false when the command ends here.
  DirectUnit ReachUnit(int index);
  // ---- Steps the unit commands share (Gatel2015Steps.cpp) ----
  // A command that talks to the unit holds an EditorCommand: the window stays
  // shown and disabled while the unit works, never hidden, because hiding it
  // drops the Bluetooth link the command is using.
  // The level the bus login and the direct login of a command ask for.
  static constexpr int kCommandLevel = 5;
  // The main window's login at kCommandLevel; a lower level gives "Nemáte
  // oprávnění" (nothing when `silent`) and false.
  bool BusLogin(int index, bool silent = false);
  // Under the unit's head (ReachUnit): the super-mode login (whatever it
  // brings) and the unit opened; false after "Chyba inicializace konfigurace"
  // when it does not open.
  bool DirectPreparation(int index);
  // An enciphered command to entry `index` under the entry's own code table,
  // on the bus or the direct link, under the command's head (ReachUnit);
  // false with any other connection, else as SendEncipheredCommand.
  bool SendEncipheredToUnit(int index, const EncipheredCommand& command);

  // Sends command 5 with parameter 0 when "Auto konec konfig" is ticked.
  void AutoEndConfiguration(int index);

  void ConnectCardTransfer();
  void ConnectRecords();
  bool ReadRecordsBus(int index);
  bool ReadRecordsDirect(int index);
  // The record memory's size code: the configuration's, or when that was
  // never read the unit's own byte; nothing when it cannot be read.
  std::optional<std::int32_t> RecordMemorySize(int index);
  void EraseRecordsBus(int index);
  bool ReadCardsBus(int index);
  bool ReadCardsDirect(int index);
  // The unit's card capacity asked anew into the entry's Kapacita; 0 when the
  // unit did not tell.
  std::int32_t ReadCardCapacity(int index);
  // False, having said why, when the unit does not tell its capacity or
  // `cards` exceed it.
  bool CardsFitUnit(int index, std::size_t cards);
  bool WriteCardsBus(int index, std::vector<std::uint8_t>& image);
  bool WriteCardsDirect(int index, const std::vector<std::uint8_t>& image);

  bool ReadConfigurationBus(int index);
  bool ReadConfigurationDirect(int index);
  bool WriteConfigurationBus(int index);
  bool WriteConfigurationDirect(int index);

  // True while `combo` shows what ShowConfiguration put there for entry `index`.
  bool KeepsShownValue(const QComboBox* combo, int index) const;

  std::unique_ptr<Ui::TGatel2015Form> ui;
  TKonfigurace Konfigurace;
  TCardGrid* Cards = nullptr;
  TGatel2015RecordsModel* Records = nullptr;
  TKarta2015Form* ownCardDialog_ = nullptr;
  int shownEntry_ = -1;
  std::map<const QComboBox*, int> shownItems_;
  // None: the window opens centred over the main window.
  std::optional<QPoint> DesignPosition;
};

// Created at start with the other windows.
extern TGatel2015Form* Gatel2015Form;
