/*
 * Checks the EditorCommand scope over the form from MainFormTest. While a command object lives,
 * the device command is held, the device list timer stops, and ZapsatBtn and the editor are
 * disabled with progress shown. Every exit gives all of that back, a throw or a Stop included.
 * Restore hands the windows back early but keeps the command held. Inside a run that already
 * showed progress and disabled the editor, the command leaves both as the run set them.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

#include "MainFormFixture.h"
#include "editing/EditorCommand.h"

namespace {

class EditorCommandTest : public MainFormTest {
 protected:
  void SetUp() override {
    CreateForm();
    // Started so the test sees the command stop it and the release start it again.
    form->DeviceListTimer->start();
  }
  QWidget editor;
};

TEST_F(EditorCommandTest, HoldsTheDeviceCommandWithTheWindowDisabledAndProgressShown) {
  {
    EditorCommand command(editor);
    EXPECT_TRUE(form->DeviceCommandRunning());
    EXPECT_FALSE(form->DeviceListTimer->isActive());
    EXPECT_FALSE(form->ZapsatBtn->isEnabled());
    EXPECT_FALSE(editor.isEnabled());
    EXPECT_TRUE(progress.Visible());
  }
  EXPECT_FALSE(form->DeviceCommandRunning());
  EXPECT_TRUE(form->DeviceListTimer->isActive());
  EXPECT_TRUE(form->ZapsatBtn->isEnabled());
  EXPECT_TRUE(editor.isEnabled());
  EXPECT_FALSE(progress.Visible());
}

TEST_F(EditorCommandTest, EveryExitRestoresTheWindows) {
  // An error thrown through the command, and a Stop pressed inside it.
  EXPECT_THROW(
      {
        EditorCommand command(editor);
        throw std::runtime_error("link lost");
      },
      std::runtime_error);
  EXPECT_TRUE(editor.isEnabled());
  EXPECT_FALSE(progress.Visible());
  EXPECT_FALSE(form->DeviceCommandRunning());

  {
    EditorCommand command(editor);
    progress.Stop();
  }
  EXPECT_TRUE(editor.isEnabled());
  EXPECT_FALSE(progress.Visible());
}

TEST_F(EditorCommandTest, RestoreGivesTheWindowsBackEarlyAndTheCommandStaysHeld) {
  EditorCommand command(editor);
  command.Restore();
  EXPECT_TRUE(editor.isEnabled());
  EXPECT_FALSE(progress.Visible());
  EXPECT_TRUE(form->DeviceCommandRunning());
}

TEST_F(EditorCommandTest, InsideARunLeavesTheRunsProgressAndDisabledWindowAlone) {
  // The write run keeps its progress window over every unit; a Stop pressed
  // during one unit must still be seen by the run afterwards.
  progress.Show();
  editor.setEnabled(false);
  {
    EditorCommand command(editor);
    EXPECT_TRUE(progress.Visible());
  }
  EXPECT_TRUE(progress.Visible());
  EXPECT_FALSE(editor.isEnabled());

  {
    EditorCommand command(editor);
    progress.Stop();
  }
  // A Stop, unlike the command's own exit, hides the run's progress, and it stays hidden after the
  // command.
  EXPECT_FALSE(progress.Visible());
}

}  // namespace
