// The editor window of a PN512 reader.
#pragma once

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "comm/CardProtocol.h"
#include "data/PN512Record.h"
#include "editing/EditorServices.h"
#include "editing/WindowDisabling.h"
#include "readers/ReaderSession.h"

namespace Ui {
class TCteckaPN512Form;
}
class QTableWidget;
class QTimer;

// What BuildCardRecord builds (a set of these bits).
enum CardRecordParts : unsigned {
  cpRead = 1,
  cpFormat = 2,
  cpCreate = 4,
  cpDelete = 8,
  cpNewKey = 16,
  cpAll = 0xFFFF,
};
// How the fixed part goes into the record: in hex form after a byte that
// counts the hex bytes + 1, or without it. The chip tab uses the length byte;
// which form the reader's firmware expects is yet to be confirmed on a real
// reader.
enum class FixedPartForm { WithLengthByte, Plain };
// FinishReaderOperation's kinds: an error box, an information box, no box.
inline constexpr int kFinishError = 1;
inline constexpr int kFinishInformation = 2;
inline constexpr int kFinishSilent = 4;

inline constexpr char kPN512FileFilter[] = "Soubory čtečky|*.Ctecka";
inline constexpr char kPN512FileExt[] = "Ctecka";
inline constexpr char kPN512CodeTableSection[] = "Ctecka";
inline constexpr char kPN512CodeTableKey[] = "CodeTable";
inline constexpr char kPN512HelpFolder[] = "CteckaPN512";
// Only for a file too large to be one; a file of another layout gives the
// keys it shares.
inline constexpr char kMsgNotPN512File[] = "Soubor neobsahuje nastavení čtečky PN512";

class TCteckaPN512Form : public QWidget {
  Q_OBJECT

 public:
  explicit TCteckaPN512Form(QWidget* parent = nullptr);
  ~TCteckaPN512Form() override;

  // Shows a record in the window's controls (not IDEdit, the permission
  // names or the chip tabs) with its code table; the selected entry's table
  // becomes the one logins and card blocks run under. Nothing is sent.
  void ShowRecord(const TCteckaPN512& record);
  // The bus address the window's IDEdit shows.
  void SetUnitId(int id);

  // The login to the reader at bus address id: 1 a plain session, 2 an
  // enciphered one, 0 refused or failed (with showErrors the window is given
  // back and the reason shown).
  int RequestAccess(int id, const std::string& password, bool showErrors);
  // The read run's read of UnitList[index] from its unit, login included;
  // works also while the window does not exist.
  static void ReadFromList(int index);
  // The record from the reader's 480-byte FLASH image (byte 256 and bytes
  // 462-479 are not read).
  static void UnpackImage(TCteckaPN512& record, const std::vector<std::uint8_t>& image);
  // Bytes 0-255 and 257-461 of `image` from the record; the rest stays.
  static void PackImage(const TCteckaPN512& record, std::vector<std::uint8_t>& image);

  void ZmenitButtonClick();
  void ReadButtonClick();
  void WriteButtonClick();
  void ExistButtonClick();
  void HWIDButtonClick();
  void PristupBtnClick();
  void OpenButtonClick();
  void SaveButtonClick();
  void LoadSTBtnClick();
  void SaveSTBtnClick();
  void HelpButtonClick();
  void ServisBtnClick();
  void PevnaCastMemoChange();
  void JednoduchyCipCBChange();
  void PovolitVsechnaPovoleniMIClick();
  void ZrusitVechnaPovoleniMIClick();

  // ---- Card operations (CteckaPN512Cards.cpp) ----

  // Uploads one block to the reader, enciphered in an enciphered session
  // (LoginLevel 2); true once the reader acknowledged it with the right check
  // value. Shows its own box on every failure; no retry.
  bool SendReaderBlock(std::uint8_t address, std::uint8_t block, std::uint8_t offset,
                       std::span<const std::uint8_t> data);
  // Sends the start (command 44); false when the configurator did not confirm
  // it (the caller shows its own box).
  bool StartReaderOperation(std::int32_t address, std::uint8_t code);
  // The operation is awaited: the progress window "Přiložte čip" with 10 s on
  // its gauge, `timer` ticking and this window disabled. Both timers are
  // switched off first. The wait is a device command of its own until it
  // ends, so that no other starts between its ticks.
  void AwaitReaderOperation(std::int32_t address, std::uint8_t code, QTimer* timer);
  // Ends the awaited operation and shows `text` by kind (kFinish...).
  void FinishReaderOperation(int kind, const std::string& text);
  // One tick of a result poll on `timer`: Stop, one listen for the result,
  // the card error or the success handler (true when it ended the
  // operation), the 10-second window. After the wait, a tick that listens on
  // does nothing while another device command runs.
  using ResultHandler = std::function<bool(const OperationResult& result)>;
  void PollReaderResult(QTimer* timer, const std::string& errorPrefix,
                        const ResultHandler& success);
  void Timer1Timer();
  void Timer2Timer();
  // Timer2's handling of a successful result (true when it ended the
  // operation); without one a result goes on to the time check.
  ResultHandler SimpleChipResult;
  // The chip tab's fields into the blocks; false after the first invalid
  // field, whose message was shown and which has the focus.
  bool BuildCardRecord(unsigned parts, FixedPartForm fixedPart = FixedPartForm::WithLengthByte);
  // "Typ čipu" is "Mifare".
  bool MifareChip() const;
  // The name location: the holder name lies one sector or one file after the record.
  void ApplyNameLocation();

  // The blocks uploaded in their order; false (said) at the first that failed.
  bool SendReaderBlocks(std::int32_t address, std::span<const CardBlock> blocks);

  void PrecistCipBtnClick();
  void PrecitstJmenoBtnClick();
  void VytvoritZaznamBtnClick();
  void ZmenitZaznamBtnClick();
  void ZmenitJmenoBtnClick();
  void ZmenitKlicKartyBtnClick();
  void VymazatAppBtnClick();
  void VymazatSouborBtnClick();
  void FormatCipuBtnClick();
  void PosledniIDBtnClick();
  void PorvovnavaniCipBtnClick();
  void NacitstPovoleniBtnClick();
  void UlozitPovoleniBtnClick();
  void NastavOtevDnyBtnClick();

  std::int32_t AwaitedAddress = 0;
  std::int32_t AwaitedOperation = 0;
  // Held from the start of an awaited operation to its end.
  std::unique_ptr<EditorServices::DeviceCommandScope> readerWait_;
  // The focus of the command that started the wait, given back at its end.
  std::optional<KeptFocus> readerWaitFocus_;
  // Tick count of the start.
  std::uint32_t OperationStart = 0;
  CardKeyBlock AccessKeyBlock{};
  CardKeyBlock AppKeyBlock{};
  CardKeyBlock NewKeyBlock{};
  RecordBlockArray RecordBlock{};
  NameBlockArray NameBlock{};
  ParamBlockArray ParamBlock{};
  std::int32_t ChangedKeyNo = 0;
  std::int32_t NewKeyType = 0;
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;

  // The login of this window's commands (and of the read run's PN512 step).
  ReaderSession Session;
  // The level of the last login, as its caller stored it.
  std::int32_t& LoginLevel = Session.LoginLevel;
  // The outcome of the last "Změnit"; "Zapsat" writes only after a good one.
  bool ChangesAccepted = false;
  // The code table the window shows, which "Změnit" stores.
  const CodeTableArray& ShownCodeTable() const { return shownTable_; }
  // The grid the pop-up menu was last opened on; none for anything else.
  QTableWidget* PopupComponent = nullptr;

  // The card tools: the chip list and the card wizard.
  void SeznamCipuBtnClick();
  void Pruvodce2BtnClick();
  // The login of the card tools to the reader at `address` with the password
  // typed in "Heslo"; it lands in this window's session.
  int CardToolsLogin(std::int32_t address, bool showErrors);

  // The simple chip: "Vytvořit čip" and "Ověřit čip" (CteckaPN512SimpleChip.cpp).
  void JednoduchyBtnClick();
  void OveritCipBtnClick();
  // What the probe of the simple chip reported.
  std::int32_t ChipType = 0;
  std::string ChipId;

 protected:
  // The simple-chip name entered and the simple-chip tab clicked hide "Záznam vytvořen".
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Before a batch of blocks: in an enciphered session, logs in again with
  // the session's password until the session key is one under which the
  // reader can decipher the parameter block (the one block of odd length).
  // False when a login failed (the login said why).
  bool EnsureSessionCarries(std::int32_t address, std::span<const std::uint8_t> parameters);
  void ConnectCardTools();
  // Timer2's success step of the simple chip; true when it ended the operation.
  bool SimpleChipStep(const OperationResult& result);
  bool SimpleChipProbed(const OperationResult& result);
  bool SimpleChipKeyChanged();
  bool SimpleChipCreated();
  bool SimpleChipVerified(const OperationResult& result);
  // The next operation of the simple chip on the awaited reader: the blocks,
  // the start and its wait on Timer2. A failed upload ends quietly, a start
  // not confirmed with `startFailed`.
  void ContinueSimpleChip(std::span<const CardBlock> blocks, std::uint8_t code,
                          const char* startFailed);
  // The comparison tab's key, or the red field and its message when it is empty.
  bool ReadSimpleChipKey(CardKeyBlock& key);
  void FormCreate();
  void ShowPermissions(const TCteckaPN512& record);
  void SetAllPermissions(const char* value);
  void SaveSettings(const std::string& path);
  void ConnectCardControls();
  // One chip-tab operation: the build, the login, the blocks in order and the start.
  void RunCardOperation(unsigned parts, const std::function<void()>& variants,
                        const std::function<std::vector<CardBlock>()>& blocks, std::uint8_t code);
  // On the selected reader as one device command: the login, `prepare`, the
  // blocks in order and the start, then its wait on `timer`. A start not
  // confirmed says `startFailed` with the window enabled again.
  void StartCardOperation(const std::function<void()>& prepare,
                          const std::function<std::vector<CardBlock>()>& blocks, std::uint8_t code,
                          const char* startFailed, QTimer* timer);
  // The record and name operations' keys doubled for basic DES.
  void DoubleBasicDesKeys();
  // MIFARE authenticates with the application key, with no card key type.
  void MifareAccessByAppKey();
  // On MIFARE the new key goes as a sector trailer, with no card key type; false elsewhere.
  bool MifareNewKeyAsTrailer();
  // The awaited operation is over (this window enabled again); the wait's
  // device command ends with the tick that ends it.
  void EndReaderWait();
  bool Timer1Success(const OperationResult& result);
  void ShowCardRecord(std::span<const std::uint8_t, kRecordReadBytes> record);
  void LoadSettings(const std::string& path);

  std::unique_ptr<Ui::TCteckaPN512Form> ui;
  // The record's table the window shows: showing a record, a file and a
  // successful read replace it, "Změnit" stores it.
  CodeTableArray shownTable_{};
};

// Created at start with the other windows.
extern TCteckaPN512Form* CteckaPN512Form;

struct UnitKind;
// The PN512 reader's entry of the unit-kind registry.
const UnitKind& CteckaPN512Kind();
