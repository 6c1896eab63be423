// The editor window of a first-generation Gatel unit: records, cards and
// configuration of the unit selected in the main window's list, on the
// configurator's bus or directly on USB.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "data/Konfigurace.h"

class QAction;
class QTableView;
class QTimer;
class TCardGrid;
class QMenu;
class TGatelRecordsModel;

namespace Ui {
class TGatelForm;
}

class TGatelForm : public QWidget {
  Q_OBJECT

 public:
  explicit TGatelForm(QWidget* parent = nullptr);
  ~TGatelForm() override;

  // Fills the window from UnitList[index] without talking to the unit.
  void ShowUnitData(int index);

  // The configuration read and the writes of UnitList[index]: each sets
  // OperationSucceeded and returns it.
  bool ReadConfiguration(int index);
  bool WriteConfiguration(int index);
  bool WriteCards(int index);
  // These replace the entry's card list, record list or code table and leave
  // OperationSucceeded alone; true when the entry was replaced.
  bool ReadCards(int index);
  bool ReadRecords(int index);
  bool ReadCodeTable(int index);
  // Ends configuration mode on the direct USB link; the time left of the
  // answer wait, which callers ignore.
  int EndConfiguration();

  // Super mode for the unit of the selected list line; the result only.
  bool SuperModeLogin();
  // The tab "Konfigurace" into EditedConfiguration and the selected entry;
  // false (after one message) at the first bad field.
  bool StoreConfiguration();
  // The enciphered open command through the configurator (mode 1 before, 8
  // after a card write with "Otevřít při zápisu").
  void OpenDoorEnciphered(int index, int mode, int parameter);
  // What the backlight dialog set in the unit, into the configuration tab;
  // the entry changes when the user confirms or writes.
  void ShowProximity(int measuring, int on, int off, int backlight);
  // One 8-byte block of the enciphered configuration write.
  bool WriteConfigBlockEnciphered(int unitId, int block, const std::uint8_t* data);

  // Handlers.
  void PrecistButtonClick();
  void ZapsatButtonClick();
  void PotvrditCfgBtnClick();
  void VzorCfgBtnClick();
  void sndAutoOpenSBClick();
  void PrecistKartyBtnClick();
  void ZapsatKartyBtnClick();
  void PotvrditBtnClick();
  void VzorBtnClick();
  void PrecistZaznamyBtnClick();
  void SmazatZaznamyBtnClick();
  void ZapomenoutBtnClick();
  // The files.
  void UlozitButtonClick();
  void OtevritButtonClick();
  void SaveButtonClick();
  void OpenButtonClick();
  void SaveButton1Click();
  void OpenButton1Click();

  // Commands that talk to the unit leave "Auto iButton" first: "iButton"
  // becomes the marked source and Timer1 stops.
  void LeaveAutoIButton();
  void MenuDataVorlenClick();
  void MenuDataiButtonClick();
  void MenuDataAutoiButtonClick();
  // The last presented card as a new row, or as the ID of the current row.
  void PridatPosledniBtnClick();
  void NahraditBtnClick();
  void Timer1Timer();

  // The tab "Příkazy" and the command buttons of the tab "Konfigurace"
  // (GatelCommands.cpp).
  void NastavitCasBtn1Click();
  // Ctrl + right button released over "Nastavit čas": the unit's clock read.
  void NastavitCasBtn1MouseUp();
  void ZjistitCasBtnClick();
  void BitBtn1Click();
  void SuperModeBtnClick();
  void BitBtn2Click();
  void UnlockButtonClick();
  void PodsvetleniBtnClick();
  void ExistujeButtonClick();
  void HWIDButtonClick();
  void PrecistKClick();
  void ZapsatKClick();
  void VytvoritKClick();
  void OtevritKClick();
  void UlozitKClick();
  void ProvestRClick();
  void NapovedaRClick();
  void NapovedaR1Click();
  void NapovedaR2Click();
  void NapovedaR3Click();

  // Writes the entry's code table into the unit through the configurator;
  // sets OperationSucceeded and returns it.
  bool WriteCodeTable(int index);
  // One of the entry's first `Nesmazatelnych` cards is a master or access card.
  bool HasMasterOrAccessCard(int index) const;

  TKonfigurace EditedConfiguration;
  TCardGrid* CardGrid() const { return cardGrid_; }
  // The card grid's pop-up menu.
  QMenu* PopupMenu1 = nullptr;
  // "Upravit" and "Přidat" of the card grid: the card dialog.
  void UpravitClick();
  void PridatClick();

  // The "Auto iButton" poll, 500 ms, on only in that mode.
  QTimer* Timer1 = nullptr;
  // Radio items of "Data z konfigurátoru" in the card grid's pop-up menu.
  QAction* MenuDataVorlen = nullptr;
  QAction* MenuDataiButton = nullptr;
  QAction* MenuDataAutoiButton = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The selected line of the main window's list, -1 when none.
  int SelectedIndex() const;
  // The same for the card and record commands, which need the configurator or
  // the unit on USB: -1 (after telling the user) with other hardware.
  int CompatibleSelection() const;
  void SetCaption(int index);
  void ShowConfiguration(int index);
  void ShowRecords(int index);
  // Checks the grid rows; stores them into the entry when all are good.
  bool StoreCardRows(int index);
  bool ReadConfigurationBus(int index);
  bool ReadConfigurationUsb(int index);
  bool WriteConfigurationBus(int index);
  bool WriteConfigurationUsb(int index);
  bool ReadCardsBus(int index);
  bool ReadCardsUsb(int index);
  bool WriteCardsBus(int index);
  bool WriteCardsUsb(int index);
  bool ReadRecordsBus(int index);
  bool ReadRecordsUsb(int index);
  void EraseRecordsBus(int index);
  void EraseRecordsUsb();
  void FormClose();
  void ConnectCommands();
  // The selected line for a command made for the configurator: -1 (after
  // telling the user) with other hardware. Auto iButton is left first.
  int ConfiguratorCommandStart();
  // "Auto konec konfig": configuration mode ended on the bus.
  void AutoEndOnBus(int index);
  // "Zapsat" of the code table; true when the whole table went into the unit.
  bool WriteCodeTableToUnit(int index);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The last presented card: its kind text, its ID, and whether the USB RFID
  // reader gave it.
  struct TakenCard {
    std::string kind;
    std::string id;
    bool usbReader = false;
  };
  void BuildLastCardCommands();
  // The card of the source the hardware and "Data z konfigurátoru" choose;
  // nothing after the source's own message. `endAfter`: configuration mode
  // is to be ended once the card is placed.
  std::optional<TakenCard> TakeLastCard(int index, bool& endAfter);
  // The entry whose unit gives the last card: none (-1) when the USB RFID
  // reader gives it.
  int LastCardUnit() const;
  std::optional<TakenCard> TakeUnitBusCard(int index);
  std::optional<TakenCard> TakeConfiguratorCard(bool quietWithoutCard);
  std::optional<TakenCard> TakeUnitUsbCard(bool& endAfter);
  bool RefuseListedCard(const std::string& id);
  void AppendTakenCard(const TakenCard& card);
  void EndConfigurationMode(int index);

  std::unique_ptr<Ui::TGatelForm> ui;
  TCardGrid* cardGrid_ = nullptr;
  void BuildCardGrid();
  TGatelRecordsModel* records_ = nullptr;
  int DesignLeft = 0;
  int DesignTop = 0;
};

// Created at start with the other windows.
extern TGatelForm* GatelForm;

// The role of a row whose card "Nahradit" replaces by one of kind `newKind`.
std::string ReplacedRoleV1(const std::string& role, const std::string& newKind);
