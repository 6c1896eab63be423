// The real progress window during the Gatel 2015 editor's commands: in front
// of the editor that started the work, stoppable, and given back afterwards.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <functional>

#include "Gatel2015CommandsFixture.h"
#include "app/ProgressUnit.h"
#include "support/WindowClicks.h"

namespace {

using namespace gatel2015_test;

using testing_support::ClickThroughWindowSystem;

class Gatel2015ProgressWindowTest : public Gatel2015CommandsTest {
 protected:
  // The main window and the editor on screen, the real progress window made
  // over the main window and serving the runs.
  void OpenOnScreen() {
    OpenOn(Route::Bus);
    form->show();
    editor->show();
    CreateProgressForm(form.get());
    SetProgressChannel(&ProgressForm->Channel());
  }

  // Calls `step` at every turn of the run's message pump, once the window
  // system's events have been handled, until it returns true: the moment a
  // user's look or click lands.
  void DuringTheRun(std::function<bool()> step) {
    clock->SetPumpHook([step, done = false]() mutable {
      if (done) return;
      QCoreApplication::processEvents();
      done = step();
    });
  }
  void TearDown() override {
    clock->SetPumpHook(nullptr);
    Gatel2015CommandsTest::TearDown();
  }

  void ClickLine(int row) {
    QListWidget* list = form->Vypis;
    const QPoint inList = list->visualItemRect(list->item(row)).center();
    ClickThroughWindowSystem(form.get(), list->viewport()->mapTo(form.get(), inList));
  }
};

TEST_F(Gatel2015ProgressWindowTest,
       DuringARecordReadTheProgressWindowIsInFrontOfTheEditorAndStopsIt) {
  OpenOnScreen();
  UnitList[0].Konfigurace.DevID = UnitList[0].ID;  // the configuration was read
  TPristup before;
  before.ID = "0A0B0C0D";
  UnitList[0].Pristupy = {before};

  bool seen = false;
  DuringTheRun([&] {
    if (!ProgressForm->isVisible() ||
        ProgressForm->windowTitle() != QStringLiteral("Čtu záznamy")) {
      return false;
    }
    seen = true;
    EXPECT_EQ(ProgressForm->parentWidget(), editor.get());
    EXPECT_EQ(ProgressForm->windowHandle()->transientParent(), editor->windowHandle());
    EXPECT_EQ(QApplication::activeWindow(), ProgressForm);
    EXPECT_FALSE(editor->isEnabled());
    ClickThroughWindowSystem(ProgressForm->BitBtn1);
    return true;
  });
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("PrecistZaznamyBtn");

  ASSERT_TRUE(seen) << "the progress window never showed the read";
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Čtení dat selhalo"});
  ASSERT_EQ(UnitList[0].Pristupy.size(), 1u) << "a stopped read leaves the entry";
  EXPECT_EQ(UnitList[0].Pristupy[0].ID, "0A0B0C0D");
  // The work is over: the window is hidden and back with the main window,
  // and the editor takes the user's next click.
  EXPECT_FALSE(ProgressForm->isVisible());
  EXPECT_EQ(ProgressForm->parentWidget(), form.get());
  EXPECT_TRUE(editor->isEnabled());
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), editor.get());
}

TEST_F(Gatel2015ProgressWindowTest, ACommandThatNamesNoStepShowsTheDesignCaption) {
  OpenOnScreen();
  UnitList[0].Konfigurace.DevID = UnitList[0].ID;
  Click("PrecistZaznamyBtn");
  ASSERT_EQ(ProgressForm->windowTitle(), QStringLiteral("Čtu záznamy"));

  QString caption;
  DuringTheRun([&] {
    if (!ProgressForm->isVisible()) return false;
    caption = ProgressForm->windowTitle();
    return true;
  });
  busUnit->SetNeighbour(40, 55);
  Find<QSpinBox>("PingEdit")->setValue(40);
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("PingBtn");
  EXPECT_EQ(caption, QStringLiteral("Pracuji"));
}

TEST_F(Gatel2015ProgressWindowTest, OneClickOnTheListOpensTheEditorAfterAReadRun) {
  OpenOnScreen();
  editor->hide();
  form->activateWindow();
  ClickThroughWindowSystem(form->ProhledatBtn);  // "Prohledat": search and read
  ASSERT_EQ(UnitList.size(), 1u) << ::testing::PrintToString(dialogs.Texts());
  ASSERT_FALSE(editor->isVisible());
  // The main window is active again: a window the window manager has to
  // activate first would take the first click for that.
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), form.get());

  ClickLine(0);
  EXPECT_TRUE(editor->isVisible());
}

}  // namespace
