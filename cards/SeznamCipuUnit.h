// The list of chips presented to a PN512 reader: type, ID in the display
// mode chosen and holder name, saved as a ".csv" file.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QTimer;

namespace Ui {
class TSeznamCipuForm;
}

class TSeznamCipuForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSeznamCipuForm(QWidget* parent = nullptr);
  ~TSeznamCipuForm() override;

  // A row for the chip unless one with its HWID is listed; the chip's row is
  // selected either way.
  void AddCardRow(std::int32_t cardType, const std::string& hwid, const std::string& name);
  // The first row below the header whose HWID equals `hwid` (rows counted
  // from 1 below the header); 0 when none.
  int FindCardRow(const std::string& hwid) const;
  // The HWID in the display mode ticked in the pop-up menu.
  std::string FormatIdForView(const std::string& hwid) const;
  // The rows below the header.
  int CardRowCount() const;
  // The last chip presented to the reader of the selected entry (a login of
  // its own first); false, `hwid` empty and `cardType` as it was, when no
  // card message came within 500 ms.
  bool ReadCardMessage(std::int32_t& cardType, std::string& hwid);

  void ZHardwaroveIDClick(QAction* item);
  void RefreshIdColumn();
  void SmazatRadekBtnClick();
  void SmazatVseBtnClick();
  void SaveBtnClick();
  void ZastavitBtnClick();
  void PridavatBtnClick();
  void Timer1Timer();

  // The reader whose operation result is awaited, 0 when none.
  std::int32_t AwaitedAddress = 0;
  // 176 while adding runs, 0 otherwise.
  std::int32_t AwaitedOperation = 0;
  // Ticks since the read-name operation was last started.
  std::int32_t PollTicks = 0;
  QTimer* Timer1 = nullptr;

 protected:
  // Every way of closing the window ends as "Zastavit" does.
  void done(int result) override;

 private:
  void FormClose();
  // Stops adding; true when the reader confirmed the stop of its operation.
  bool StopAdding();
  // A button clicked while the tick talks with the reader runs once the tick
  // is over, and so does closing the window: nothing of theirs goes to the
  // reader between the tick's own packets.
  void AfterTick(void (TSeznamCipuForm::*handler)());
  void RunAfterTick();

  bool tickRunning_ = false;
  std::vector<void (TSeznamCipuForm::*)()> afterTick_;
  std::optional<int> closeAfterTick_;

  std::unique_ptr<Ui::TSeznamCipuForm> ui;
  QAction* modes_[4] = {};
};

// Created at start with the other windows.
extern TSeznamCipuForm* SeznamCipuForm;
