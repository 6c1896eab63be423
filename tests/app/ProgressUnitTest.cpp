#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "app/ProgressUnit.h"
#include "controls/Gauges.h"
#include "platform/QtDialogs.h"
#include "support/Patience.h"
#include "support/RecordingProgress.h"
#include "support/WindowClicks.h"

namespace {

class ProgressFormTest : public ::testing::Test {
 protected:
  void SetUp() override { SetProgressChannel(&form.Channel()); }
  void TearDown() override { SetProgressChannel(nullptr); }

  // The user's click arrives through the message queue, as during a run.
  void ClickStopLater() {
    QMetaObject::invokeMethod(form.BitBtn1, &QPushButton::click, Qt::QueuedConnection);
  }

  TProgressForm form;
};

TEST_F(ProgressFormTest, LooksAsDesigned) {
  EXPECT_EQ(form.objectName(), QStringLiteral("ProgressForm"));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Pracuji"));
  EXPECT_EQ(form.size(), QSize(380, 104));
  EXPECT_FALSE(form.isVisible());

  auto* gauge1 = form.findChild<TGauge*>(QStringLiteral("Gauge1"));
  auto* gauge2 = form.findChild<TGauge*>(QStringLiteral("Gauge2"));
  auto* stop = form.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
  ASSERT_TRUE(gauge1 && gauge2 && stop);
  EXPECT_EQ(gauge1, form.Gauge1);
  EXPECT_EQ(gauge2, form.Gauge2);
  EXPECT_EQ(stop, form.BitBtn1);

  EXPECT_EQ(gauge1->size(), QSize(361, 25));
  EXPECT_EQ(gauge1->MinValue(), 0);
  EXPECT_EQ(gauge1->MaxValue(), 255);
  EXPECT_TRUE(gauge1->TextVisible());
  EXPECT_FALSE(gauge1->isHidden());
  EXPECT_EQ(gauge2->size(), QSize(361, 16));
  EXPECT_EQ(gauge2->MaxValue(), 100);
  EXPECT_TRUE(gauge2->TextVisible());
  EXPECT_TRUE(gauge2->isHidden());
  EXPECT_EQ(stop->text(), QStringLiteral("Stop"));
}

TEST_F(ProgressFormTest, RunDrivesTheWindowAndStopCancelsIt) {
  ProgressChannel& progress = CurrentProgress();
  progress.SetText("Čtu EEPROM");
  progress.SetBarVisible(ProgressBar::Gauge2, true);
  EXPECT_EQ(ProgressBarInUse(), ProgressBar::Gauge2);  // also before the window is shown
  progress.SetMax(ProgressBar::Gauge2, 512);
  progress.SetPosition(ProgressBar::Gauge2, 0);
  progress.Show();

  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(ProgressCancelled());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Čtu EEPROM"));
  EXPECT_TRUE(form.Gauge2->isVisible());

  progress.SetPosition(ProgressBar::Gauge2, 128);
  progress.Repaint(ProgressBar::Gauge2);
  EXPECT_EQ(form.Gauge2->Progress(), 128);
  EXPECT_EQ(progress.Position(ProgressBar::Gauge2), 128);
  EXPECT_EQ(progress.Max(ProgressBar::Gauge2), 512);
  // A quarter of the 359 pixels inside the frame.
  const QImage bar = form.Gauge2->grab().toImage();
  EXPECT_EQ(QColor(bar.pixel(89, 2)), form.Gauge2->ForeColor());
  EXPECT_EQ(QColor(bar.pixel(91, 2)), form.Gauge2->BackColor());

  form.BitBtn1->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(ProgressCancelled());

  // The next run shows the window again and is not cancelled.
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  EXPECT_EQ(ProgressBarInUse(), ProgressBar::Gauge1);
  progress.Show();
  EXPECT_FALSE(ProgressCancelled());
}

TEST_F(ProgressFormTest, StopPressedWhileTheRunPumpsEndsItAtTheNextStep) {
  ProgressChannel& progress = CurrentProgress();
  progress.SetMax(ProgressBar::Gauge1, 10);
  progress.Show();
  int steps = 0;
  while (!ProgressCancelled() && steps < 10) {
    ++steps;
    progress.SetPosition(ProgressBar::Gauge1, steps);
    if (steps == 3) ClickStopLater();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(form.Gauge1->Progress(), 3);
}

TEST_F(ProgressFormTest, ClosingTheWindowCancelsLikeStop) {
  CurrentProgress().Show();
  form.close();
  EXPECT_TRUE(ProgressCancelled());
}

TEST_F(ProgressFormTest, ShowsAtItsDesignPlaceOnTheMainWindowsMonitor) {
  const QPoint monitor = QGuiApplication::primaryScreen()->geometry().topLeft();
  form.show();
  EXPECT_EQ(form.pos(), monitor + QPoint(form.DesignLeft, form.DesignTop));
  form.hide();

  // Positions designed on a second monitor land on the main window's one.
  form.DesignLeft = 1920 + 35;
  form.show();
  EXPECT_EQ(form.pos(), monitor + QPoint(35, form.DesignTop));
}

// ---- Work from a window ------------------------------------------------------------------

using testing_support::ClickThroughWindowSystem;

class ProgressWorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mainWindow->setObjectName(QStringLiteral("MainForm"));
    mainWindow->resize(300, 200);
    mainWindow->show();
    editor->resize(300, 200);
    editor->show();
    CreateProgressForm(mainWindow.get());
  }
  void TearDown() override { SetProgressChannel(nullptr); }

  std::unique_ptr<QWidget> mainWindow = std::make_unique<QWidget>();
  // An editor as the program makes them: a window of its own over the main window.
  QWidget* editor = new QWidget(mainWindow.get(), Qt::Window);
};

TEST_F(ProgressWorkTest, ShowsAsAChildOfTheWindowTheWorkBeganFromAndGoesBackAfter) {
  ProgressForm->BeginWork(editor);
  editor->setEnabled(false);
  CurrentProgress().Show();
  EXPECT_TRUE(ProgressForm->isVisible());
  EXPECT_EQ(ProgressForm->parentWidget(), editor);
  EXPECT_TRUE(ProgressForm->isWindow());
  ASSERT_NE(ProgressForm->windowHandle(), nullptr);
  EXPECT_EQ(ProgressForm->windowHandle()->transientParent(), editor->windowHandle());
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), ProgressForm);

  // Showing it again during the same work keeps it where it is.
  CurrentProgress().Show();
  EXPECT_EQ(ProgressForm->parentWidget(), editor);
  EXPECT_FALSE(ProgressCancelled());

  CurrentProgress().Hide();
  editor->setEnabled(true);
  ProgressForm->EndWork();
  EXPECT_EQ(ProgressForm->parentWidget(), mainWindow.get());
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), editor) << "the user's next click acts at once";

  // Work of the main window itself: the window shows over the main window.
  ProgressForm->BeginWork(mainWindow.get());
  CurrentProgress().Show();
  EXPECT_EQ(ProgressForm->parentWidget(), mainWindow.get());
  CurrentProgress().Hide();
  ProgressForm->EndWork();
}

TEST_F(ProgressWorkTest, AHiddenOriginLeavesTheWindowOverTheMainWindow) {
  editor->hide();
  ProgressForm->BeginWork(editor);
  CurrentProgress().Show();
  EXPECT_EQ(ProgressForm->parentWidget(), mainWindow.get());
  CurrentProgress().Hide();
  ProgressForm->EndWork();
}

TEST_F(ProgressWorkTest, StopReachesTheRunWhileAModalWindowThatBeganItIsOpen) {
  QDialog service(mainWindow.get());
  int steps = 0;
  QTimer::singleShot(0, &service, [&] {
    ProgressForm->BeginWork(&service);
    CurrentProgress().Show();
    while (!ProgressCancelled() && steps < 10) {
      ++steps;
      // The user's click goes through the window system, where a modal
      // window blocks every window that is not its own.
      if (steps == 3) ClickThroughWindowSystem(ProgressForm->BitBtn1);
      QCoreApplication::processEvents();
    }
    ProgressForm->EndWork();
    service.reject();
  });
  service.exec();
  EXPECT_EQ(steps, 3);
}

// The program has one progress window until exit: a window that goes while
// the progress window is its child must not take it along.
TEST_F(ProgressWorkTest, AWindowThatGoesDuringTheWorkHandsTheProgressWindowBack) {
  auto* box = new QDialog(mainWindow.get());
  box->show();
  ProgressForm->BeginWork(box);
  CurrentProgress().Show();
  ASSERT_EQ(ProgressForm->parentWidget(), box);
  delete box;
  ASSERT_NE(ProgressForm, nullptr);
  EXPECT_EQ(ProgressForm->parentWidget(), mainWindow.get());
  EXPECT_FALSE(ProgressCancelled()) << "still shown: the run goes on";
  CurrentProgress().Hide();
  ProgressForm->EndWork();
}

TEST_F(ProgressWorkTest, EachWorkBeginsWithTheDesignCaption) {
  ProgressForm->BeginWork(editor);
  CurrentProgress().SetText("Čtu záznamy");
  CurrentProgress().Show();
  CurrentProgress().Hide();
  ProgressForm->EndWork();

  ProgressForm->BeginWork(editor);
  CurrentProgress().Show();  // a command that names no step
  EXPECT_EQ(ProgressForm->windowTitle(), QStringLiteral("Pracuji"));
  CurrentProgress().Hide();
  ProgressForm->EndWork();
}

// The program's boxes and dialogs show over the window the work runs for,
// also once its progress window is gone and no window is active; a dialog open
// over that window (a login) keeps its own boxes.
TEST_F(ProgressWorkTest, DialogsBelongToTheWindowOfTheWorkUnderWay) {
  ProgressForm->BeginWork(editor);
  editor->setEnabled(false);
  CurrentProgress().Show();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), ProgressForm);
  EXPECT_EQ(platform::DialogOwner(), editor) << "never the progress window";
  CurrentProgress().Hide();
  editor->setEnabled(true);
  QCoreApplication::processEvents();
  EXPECT_EQ(platform::DialogOwner(), editor) << "with the progress window gone";

  struct Case {
    const char* name;
    QWidget* over;
    QWidget* owner;  // nullptr: the dialog itself
  };
  for (const Case& c : {Case{"over the editor", editor, nullptr},
                        Case{"over the main window", mainWindow.get(), editor}}) {
    QDialog dialog(c.over);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(platform::DialogOwner(), c.owner ? c.owner : &dialog) << "a dialog " << c.name;
  }
  // The work's window closed before the work ended: the window the user is in.
  editor->hide();
  mainWindow->activateWindow();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), mainWindow.get());
  EXPECT_EQ(platform::DialogOwner(), mainWindow.get()) << "with the work's window gone";
  ProgressForm->EndWork();

  // Between works: the active window.
  mainWindow->activateWindow();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), mainWindow.get());
  EXPECT_EQ(platform::DialogOwner(), mainWindow.get());
}

// Offscreen, every window takes the focus as it is shown. A window system that
// leaves it where it was until the window is on the screen is played by giving
// it back to `window` right after the show: then only the program's own
// request at the map makes the shown window active.
void FocusStaysWith(QWidget* window) {
  window->activateWindow();
  QCoreApplication::processEvents();
}

// The window system paints the window again, as when a part of it is uncovered.
void ExposeAgain(QWidget* window) {
  QExposeEvent expose(QRegion(window->rect()));
  QCoreApplication::sendEvent(window->windowHandle(), &expose);
  QCoreApplication::processEvents();
}

// A work for the editor that shows the progress window, and its end.
void BeginShownWork(QWidget* editor) {
  ProgressForm->BeginWork(editor);
  CurrentProgress().Show();
}

void EndShownWork() {
  CurrentProgress().Hide();
  ProgressForm->EndWork();
}

// What is left of the program's wait once the work is over and the window gone.
QObjectList Leftovers(const QObjectList& before) {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QObjectList left;
  for (QObject* child : ProgressForm->children()) {
    if (!before.contains(child)) left.append(child);
  }
  return left;
}

// The program reads each window's unmap between the works.
TEST_F(ProgressWorkTest, EachWorkInARowBringsTheWindowUpActiveAndLeavesNothingOfTheWait) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, testing_support::kPatienceMs));
  const QObjectList before = ProgressForm->children();
  for (int work = 1; work <= 3; ++work) {
    SCOPED_TRACE(work);
    BeginShownWork(editor);
    ASSERT_FALSE(ProgressForm->windowHandle()->isExposed());
    FocusStaysWith(editor);
    EXPECT_EQ(QApplication::activeWindow(), ProgressForm);
    // The user goes on in the editor while the window stands.
    FocusStaysWith(editor);
    ExposeAgain(ProgressForm);
    EXPECT_EQ(QApplication::activeWindow(), editor) << "taken back at a later expose";
    EndShownWork();
    EXPECT_TRUE(Leftovers(before).isEmpty()) << Leftovers(before).size() << " left";
    EXPECT_EQ(QApplication::activeWindow(), editor);
  }
  // Shown again without anyone asking for the focus: it stays with the editor.
  ProgressForm->show();
  FocusStaysWith(editor);
  EXPECT_EQ(QApplication::activeWindow(), editor) << "activated with nobody asking";
  ProgressForm->hide();
}

// Work so short that its window is gone again before the program has read it
// on the screen, and at once the next work, which shows it for long.
TEST_F(ProgressWorkTest, AWindowGoneBeforeItWasOnTheScreenKeepsNoneOfTheNextWorkFromIt) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, testing_support::kPatienceMs));
  const QObjectList before = ProgressForm->children();
  for (int work = 1; work <= 3; ++work) {
    SCOPED_TRACE(work);
    BeginShownWork(editor);
    ASSERT_FALSE(ProgressForm->windowHandle()->isExposed());
    EndShownWork();

    BeginShownWork(editor);
    FocusStaysWith(editor);
    EXPECT_EQ(QApplication::activeWindow(), ProgressForm);
    EndShownWork();
    EXPECT_TRUE(Leftovers(before).isEmpty()) << Leftovers(before).size() << " left";
  }
  // Only gone before it was on the screen, and shown again at once by someone
  // who asks for no focus: nothing waits for it.
  BeginShownWork(editor);
  EndShownWork();
  ProgressForm->show();
  FocusStaysWith(editor);
  EXPECT_EQ(QApplication::activeWindow(), editor) << "activated with nobody asking";
  ProgressForm->hide();
  EXPECT_TRUE(Leftovers(before).isEmpty()) << Leftovers(before).size() << " left";
}

TEST(ProgressFormStartup, KeepsAProgressChannelInstalledBefore) {
  testing_support::RecordingProgress recorder;
  auto mainWindow = std::make_unique<QWidget>();
  CreateProgressForm(mainWindow.get());
  EXPECT_EQ(&CurrentProgress(), &recorder);
}

TEST(ProgressFormStartup, CreatedOverTheMainWindowAndUninstalledWithIt) {
  auto mainWindow = std::make_unique<QWidget>();
  CreateProgressForm(mainWindow.get());
  ASSERT_NE(ProgressForm, nullptr);
  EXPECT_EQ(ProgressForm->parentWidget(), mainWindow.get());
  EXPECT_TRUE(ProgressForm->isWindow());
  EXPECT_EQ(&CurrentProgress(), &ProgressForm->Channel());

  mainWindow.reset();
  EXPECT_EQ(ProgressForm, nullptr);
  EXPECT_FALSE(ProgressCancelled());  // back to the headless channel
}

}  // namespace
