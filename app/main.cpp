/*
 * Starts the Qt application: sets its name and version and installs the platform layer. It then
 * sets up the simulator from the environment, exiting with 2 and the message on failure, creates
 * the windows, shows the main one and runs the event loop.
 */
#include <QApplication>
#include <cstdio>
#include <string>

#include "ProgramVersion.h"
#include "app/MainUnit.h"
#include "app/Startup.h"
#include "platform/QtPlatform.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("GatelReader"));
  QApplication::setApplicationVersion(QString::fromUtf8(platform::kProgramVersion));
  platform::InstallQtPlatform();

  std::string error;
  if (!SetUpSimulatorFromEnvironment(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }

  ProgramWindows windows = CreateProgramWindows(QApplication::arguments());
  windows.mainForm->show();
  // Start-up is timed up to here.
  if (!qEnvironmentVariableIsEmpty("GATELREADER_QUIT_AT_SHOW")) return 0;
  return application.exec();
}
