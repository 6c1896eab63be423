// The service console of a Bluetooth reader: the traffic between the reader
// and its Bluetooth module as the reader reports it, text commands for the
// module, the enciphered open and a reset.
#pragma once

#include <QDialog>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class TCteckaBTServisForm;
}
class QTimer;

inline constexpr char kMsgModuleConfigFailed[] = "Nepodařilo se inicializovat konfiguraci";
inline constexpr char kMsgCommandTooLong[] = "Příkaz je příliš dlouhý";
inline constexpr char kBTServisHelpFolder[] = "CteckaBT/Servis";
// The longest text for the module: with its zero byte and the packet's 8
// other bytes it fills the longest packet a configurator frame carries.
constexpr std::size_t kMaxModuleCommandBytes = 242;

// Set while no exchange of the console runs: a poll tick clears it for its
// poll, and a command waits for it before it talks to the reader.
extern bool MonitorIdle;

class TCteckaBTServisForm : public QDialog {
  Q_OBJECT

 public:
  explicit TCteckaBTServisForm(QWidget* parent = nullptr);
  ~TCteckaBTServisForm() override;

  // The reader the console works on; set by the editor before it is shown.
  void SetUnitAddress(std::int32_t address) { unitAddress_ = address; }
  std::int32_t UnitAddress() const { return unitAddress_; }

  // Which side of the module's traffic a text is.
  enum class Token { Plain, Tx, Rx };

  void StartBtnClick();
  void StopBtnClick();
  void OdeslatBTBtnClick();
  void OtevritBtnClick();
  void ResetBtnClick();
  void ClearDebugBtnClick();
  void HelpBtnClick();
  // One poll of the reader's traffic reports.
  void Timer1Timer();
  // Appends `text` to the monitor's last line in the colour of `kind`.
  void AddDebugText(const QString& text, Token kind);

  // Every 200 ms while the console is shown; the editor switches it.
  QTimer* Timer1 = nullptr;
  // None: the window opens centred over the main window.
  std::optional<QPoint> DesignPosition;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class Exchange;
  // Reports on (189) or off (0).
  void SwitchReports(std::uint8_t on);
  // A traffic report of the reader shown on the monitor; other packets are not.
  void ShowReport(const std::uint8_t* packet);
  void SetStatus(bool ok);
  void WaitForIdle();
  // The command clicked during an exchange, run once it is over.
  void RunQueued();

  std::unique_ptr<Ui::TCteckaBTServisForm> ui;
  std::int32_t unitAddress_ = -1;
  // A poll or a command is talking to the reader; the other waits.
  bool exchangeRunning_ = false;
  void (TCteckaBTServisForm::*queued_)() = nullptr;
};

// Created at start with the other windows.
extern TCteckaBTServisForm* CteckaBTServisForm;
