#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/QtDialogs.h"
#include "platform/QtPlatform.h"
#include "platform/Settings.h"

namespace {

TEST(InstallQtPlatform, InstallsDialogsPumpAndSettingsFile) {
  platform::InstallQtPlatform();

  EXPECT_NE(dynamic_cast<platform::QtDialogs*>(&platform::CurrentDialogs()), nullptr);

  bool delivered = false;
  QTimer::singleShot(0, [&] { delivered = true; });
  platform::TheSystemClock().ProcessMessages();
  EXPECT_TRUE(delivered) << "the clock's pump does not run the Qt event loop";

  const QString expected = QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                               .filePath(QStringLiteral("GatelReader.ini"));
  EXPECT_EQ(platform::SettingsFilePath(), expected.toStdString());

  platform::SetDialogs(nullptr);
  platform::TheSystemClock().SetMessagePump(nullptr);
}

TEST(ShellOpen, RefusesAFileThatDoesNotExist) {
  EXPECT_FALSE(
      platform::ShellOpen(QDir::temp().filePath("GatelReader-none/Napoveda.pdf").toStdString()));
}

}  // namespace
