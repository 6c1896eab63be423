// The service window of a PN512 reader: its lines shown live, the outputs
// taken over and set, the piezo, a reset and the self-test with its log.
#pragma once

#include <QDialog>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class TCteckaPN512ServisForm;
}

class QTimer;

class TCteckaPN512ServisForm : public QDialog {
  Q_OBJECT

 public:
  // How a piece of the log is shown.
  enum class LogFormat { Plain, Nazev, Chyba, Info, Selhalo, OK };

  explicit TCteckaPN512ServisForm(QWidget* parent = nullptr);
  ~TCteckaPN512ServisForm() override;

  // The reader the window works on; set before it is shown.
  std::int32_t UnitAddress = 0;

  // Runs on a change of tab and once before the window is shown.
  void PageControl1Change();
  void Timer1Timer();
  void InitButtonClick();
  void DeInitBtnClick();
  void NastavButtonClick();
  void BeepButtonClick();
  void ResetBtnClick();
  void TestBtnClick();
  void HelpBtnClick();
  void VysledkyClick();
  void AppendResult(const std::string& text, LogFormat format);

  QTimer* Timer1 = nullptr;
  // False while a poll tick or a tab change talks to the reader.
  bool ServiceIdle = false;
  // None: the window opens centred over the main window.
  std::optional<QPoint> DesignPosition;

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Exchange;

  void SetStatus(bool ok);
  void ShowLines(std::uint8_t outputs, std::uint8_t inputs);
  void OutputButton(std::uint8_t subCommand, std::uint8_t value, std::uint8_t value2,
                    std::uint8_t packetLength);
  // The controls that start an exchange, off while a poll tick or a tab
  // change waits for the reader.
  void SetExchangeControlsEnabled(bool enabled);
  bool OnLinesTab() const;
  void NewLine();
  void RunSelfTest();
  void TestVersion();
  void TestPiezo();
  void TestD1();
  void TestLeds();
  // One LED at rest and then until the tester connects it; false when it
  // did not answer or was lit at rest.
  bool TestLed(std::uint8_t bit, const char* restText, const char* connectText);
  void TestChip();

  std::unique_ptr<Ui::TCteckaPN512ServisForm> ui;
  LogFormat lastFormat_ = LogFormat::Plain;
  bool exchangeRunning_ = false;
  bool closePending_ = false;
};

// Created at start with the other windows.
extern TCteckaPN512ServisForm* CteckaPN512ServisForm;
