// One QApplication for the whole run of a Qt test binary.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "Patience.h"

namespace {

// A modal window that nothing answers keeps a test in the window's own loop
// until the run's time-out. The tests answer theirs as soon as they are
// shown, so one still open after the patience of a hang fails the test and is
// closed.
class ModalWatchdog {
 public:
  ModalWatchdog() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start(kLookMs);
  }

 private:
  static constexpr int kLookMs = 100;

  void Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal != watched_) {
      watched_ = modal && modal->isVisible() ? modal : nullptr;
      since_.start();
      return;
    }
    if (since_.elapsed() < testing_support::kPatienceMs) return;
    ADD_FAILURE() << "the modal window " << modal->metaObject()->className() << " \""
                  << modal->windowTitle().toStdString() << "\" was open for "
                  << since_.elapsed() / 1000 << " s with nothing to answer it; closed";
    watched_ = nullptr;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  }

  QTimer timer_;
  QPointer<QWidget> watched_;
  QElapsedTimer since_;
};

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "gatel_qt_tests";
    static char* argv[] = {name, nullptr};
    // Keeps the tests away from the user's own configuration folder.
    QStandardPaths::setTestModeEnabled(true);
    application_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("GatelReader"));
    watchdog_ = std::make_unique<ModalWatchdog>();
  }
  void TearDown() override {
    watchdog_.reset();
    application_.reset();
  }

 private:
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<ModalWatchdog> watchdog_;
};

[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
