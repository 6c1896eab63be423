// The service window of a reader interface: its self-tests, the relay and
// a reset.
#pragma once

#include <QDialog>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TRozhraniCteckyServisForm;
}

class QLabel;

inline constexpr char kMsgServiceNoAnswer[] = "Nepodařilo se odeslat požadavek";

class TRozhraniCteckyServisForm : public QDialog {
  Q_OBJECT

 public:
  explicit TRozhraniCteckyServisForm(QWidget* parent = nullptr);
  ~TRozhraniCteckyServisForm() override;

  // The unit the window works on; set before it is shown.
  void SetUnitAddress(std::int32_t address);
  std::int32_t UnitAddress() const { return unitAddress_; }

  void TestHWBtnClick();
  void SerialTest1BtnClick();
  void SerialTest2BtnClick();
  void PiezoTestBtnClick();
  void ReleBtnClick();
  void ResetBtnClick();
  void HelpBtnClick();
  void VysledekTestuLabelClick();

  // None: the window opens centred over the main window.
  std::optional<QPoint> DesignPosition;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // One test at a time: while one runs on the bus, the window takes no click.
  void RunTest(const std::function<void()>& body);
  bool StartTest();
  void SerialTest(std::uint8_t subCommand, QLabel* label);

  std::unique_ptr<Ui::TRozhraniCteckyServisForm> ui;
  std::int32_t unitAddress_ = -1;
};

// Created at start with the other windows.
extern TRozhraniCteckyServisForm* RozhraniCteckyServisForm;
