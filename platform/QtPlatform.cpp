#include "QtPlatform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>
#include <QUrl>
#include <memory>

#include "Clock.h"
#include "QtDialogs.h"
#include "Settings.h"
#include "Shell.h"

namespace platform {

namespace {

constexpr char kQtTranslation[] = "qtbase_cs";

}  // namespace

bool InstallQtTranslation(const QString& folder) {
  const QString from =
      folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  // Owned by the application; deleting it takes the translation out again.
  auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
  if (!translator->load(QString::fromLatin1(kQtTranslation), from)) return false;
  if (!QCoreApplication::installTranslator(translator.get())) return false;
  translator.release();
  return true;
}

void ProcessQtMessages() {
  QCoreApplication::processEvents(UserInputHeld() ? QEventLoop::ExcludeUserInputEvents
                                                  : QEventLoop::AllEvents);
}

void InstallQtPlatform() {
  static QtDialogs dialogs;
  SetDialogs(&dialogs);
  InstallQtTranslation();
  TheSystemClock().SetMessagePump(ProcessQtMessages);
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
