#include "QtPlatform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "Clock.h"
#include "QtDialogs.h"
#include "Settings.h"
#include "Shell.h"

namespace platform {

void InstallQtPlatform() {
  static QtDialogs dialogs;
  SetDialogs(&dialogs);
  TheSystemClock().SetMessagePump([] { QCoreApplication::processEvents(); });
  SetUrlOpener([](const std::string& url) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
  });
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  LoadSettings(QDir(folder).filePath(QStringLiteral("GatelReader.ini")).toStdString());
}

bool ShellOpen(const std::string& path) {
  const QFileInfo file(QString::fromStdString(path));
  if (!file.exists()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

}  // namespace platform
