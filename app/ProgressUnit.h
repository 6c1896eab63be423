// The progress window: every long device operation shows its steps here, and
// the user stops it by hiding the window (its Stop button or closing it).
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>

#include "comm/Progress.h"

class QPushButton;
class TGauge;
class TProgressForm;

namespace Ui {
class TProgressForm;
}

// The device routines reach the window through this.
class ProgressFormChannel : public ProgressChannel {
 public:
  explicit ProgressFormChannel(TProgressForm& form) : form_(form) {}

  void SetText(const std::string& text) override;
  void Show() override;
  void Hide() override;
  bool Visible() const override;
  void SetBarVisible(ProgressBar bar, bool visible) override;
  bool BarVisible(ProgressBar bar) const override;
  void SetMax(ProgressBar bar, std::int32_t max) override;
  std::int32_t Max(ProgressBar bar) const override;
  void SetPosition(ProgressBar bar, std::int32_t position) override;
  std::int32_t Position(ProgressBar bar) const override;
  void Repaint(ProgressBar bar) override;

 private:
  TGauge* Gauge(ProgressBar bar) const;

  TProgressForm& form_;
};

class TProgressForm : public QWidget {
  Q_OBJECT

 public:
  explicit TProgressForm(QWidget* parent = nullptr);
  ~TProgressForm() override;

  ProgressChannel& Channel() { return channel_; }

  // Hides the window; the running operation notices at its next step.
  void BitBtn1Click();

  TGauge* Gauge1 = nullptr;
  TGauge* Gauge2 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  // Where the window was designed, kept to place it on the main window's monitor.
  std::int32_t DesignLeft = 0;
  std::int32_t DesignTop = 0;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void FormShow();

  std::unique_ptr<Ui::TProgressForm> ui;
  ProgressFormChannel channel_;
};

// Created at start over the main window and kept until exit.
extern TProgressForm* ProgressForm;
// Creates ProgressForm and makes it the device routines' progress channel.
void CreateProgressForm(QWidget* mainWindow);
