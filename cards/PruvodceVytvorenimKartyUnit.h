// The card-creation wizard: ten pages of a new chip's values, then the PN512
// reader creates the record on the chip or changes the chip's card key.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "comm/CardProtocol.h"
#include "editing/EditorServices.h"

class QTimer;

namespace Ui {
class TPruvodceVytvorenimKartyForm;
}

class TPruvodceVytvorenimKartyForm : public QDialog {
  Q_OBJECT

 public:
  // The pages, counted from 1 as the user sees them.
  enum Page : int {
    kTypCipu = 1,
    kKlicCipu,
    kKlicAplikace,
    kNovyKlicApp,
    kPevnaCast,
    kOmezeni,
    kPovoleni,
    kNovyKlicKarty,
    kJmeno,
    kVytvoreni,
  };

  explicit TPruvodceVytvorenimKartyForm(QWidget* parent = nullptr);
  ~TPruvodceVytvorenimKartyForm() override;

  // The page shown, and showing one as code does (no tab click).
  int CurrentPage() const;
  void ShowPage(int page);

  void DalsiBtnClick();
  void ZpetBtnClick();
  void ZrustiBtnClick();
  void HelpBtnClick();
  void PageControl1Change();
  void TypDesfireRBChange();
  void NevimTypRBChange();
  void MamPrazdnyCipBtnClick();
  void MamPrazdnyCipBtn1Click();
  void StejneJakoVeCtecceBtnClick();
  void StejneJakoVeCtecceBtn1Click();
  void NastavOtevDnyBtnClick();
  void VytvoritZaznamBtnClick();
  void ZmenitKlicKartyBtnClick();
  void Timer1Timer();

  using KeyBlock = std::array<std::uint8_t, 24>;
  std::int32_t ReaderAddress = 0;
  KeyBlock CardKey{};
  KeyBlock AppKey{};
  KeyBlock NewAppKey{};
  KeyBlock FixedPart{};
  KeyBlock NewCardKey{};
  KeyBlock HolderName{};
  std::int32_t FromHour = 0;
  std::int32_t FromMinute = 0;
  std::int32_t ToHour = 0;
  std::int32_t ToMinute = 0;
  std::int32_t AppNumber = 0;
  std::int32_t RangeFrom = 0;
  std::int32_t RangeTo = 0;
  std::int32_t DaysMask = 0;
  std::array<std::uint8_t, 15> ParamBlock{};
  std::int32_t AwaitAddr = 0;
  std::int32_t AwaitOp = 0;
  // Held from the start of an awaited operation to its end, so that no other
  // device command starts between the ticks of its wait.
  std::unique_ptr<EditorServices::DeviceCommandScope> chipWait_;
  bool tickRunning_ = false;
  // The tick count when the awaited operation was started.
  std::uint32_t StartTime = 0;
  // Set when the last page is reached; the editor then takes the values back.
  bool Completed = false;
  QTimer* Timer1 = nullptr;

 private:
  bool IsMifare() const;
  bool IsDesfire() const;
  // The page's values read into the data fields as "Další" reads them;
  // false after the failed field's message.
  bool ReadPage(int page);
  // The page after or before `page` on the checked chip type's path; 0 when
  // the path depends on a type and none is checked.
  int NextPage(int page) const;
  int PreviousPage(int page) const;
  // The byte limit of the colour check of the chip and application key fields.
  void CheckTypedKeyFields();
  // The pages on the checked chip type's path read again, so that an
  // operation sends what the pages show; false (that page shown) when one
  // does not read or no type is checked.
  bool ReadPathPages();
  // The parameter bytes both operations share.
  void StartParamBlock();
  // The login, the blocks uploaded in order and the operation started and
  // awaited; false when one of them failed (it was reported).
  bool RunOperation(std::span<const CardBlock> blocks, std::uint8_t code, const char* startFailed);
  void DetectChipType();
  void WaitForResult();
  void EndWait();

  std::unique_ptr<Ui::TPruvodceVytvorenimKartyForm> ui;
  bool pageByCode_ = false;
};

// Created at start with the other windows.
extern TPruvodceVytvorenimKartyForm* PruvodceVytvorenimKartyForm;
