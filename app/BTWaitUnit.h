// The waiting window shown while the Bluetooth search runs, and the thread
// that runs the search.
#pragma once

#include <QThread>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include <QPixmap>

class QLabel;
class TDeviceINQ;

namespace Ui {
class TBTWaitForm;
}

constexpr int kBTWaitFrames = 9;
constexpr int kBTWaitFrameWidth = 350;
constexpr int kBTWaitFrameHeight = 145;
constexpr std::uint32_t kBTWaitFrameMs = 100;
// The search runs inside the Bluetooth stack, which wants room.
constexpr std::uint32_t kBTSearchStackBytes = 4 * 1024 * 1024;

// Runs one device search on `inquiry`. Only the thread writes the inquiry
// while it runs; whoever started it reads the inquiry only after wait().
class TBTShowThread : public QThread {
  Q_OBJECT

 public:
  explicit TBTShowThread(TDeviceINQ& inquiry);

 protected:
  void run() override;

 private:
  TDeviceINQ& inquiry_;
};

class TBTWaitForm : public QWidget {
  Q_OBJECT

 public:
  explicit TBTWaitForm(QWidget* parent = nullptr);
  ~TBTWaitForm() override;

  // Searches on a thread of its own and animates the window until the search
  // has finished, then hides the window. The thread is joined before this
  // returns, so the caller may read `inquiry` afterwards.
  void WaitForBluetoothSearch(TDeviceINQ& inquiry);

  // The frame shown last (0 to 8).
  int Frame() const { return frame_; }

  QLabel* PaintBox1 = nullptr;
  // The animation frames, drawn at creation.
  std::array<QPixmap, kBTWaitFrames> ImageList1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void DrawFrame(int frame);

  std::unique_ptr<Ui::TBTWaitForm> ui;
  std::int32_t DesignLeft = 0;
  std::int32_t DesignTop = 0;
  int frame_ = 0;
};

// Created at start with the other windows.
extern TBTWaitForm* BTWaitForm;
