#include "QtPlatform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QTranslator>
#include <QUrl>
#include <memory>
#include <qpa/qwindowsysteminterface.h>

#include "Clock.h"
#include "QtDialogs.h"
#include "Settings.h"
#include "Shell.h"

namespace platform {

namespace {

constexpr char kQtTranslation[] = "qtbase_cs";

bool g_releasingHeldInput = false;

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
  if (UserInputHeld()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return;
  }
  if (HeldUserInputDue()) {
    ReleaseHeldInput();
    return;
  }
  QCoreApplication::processEvents();
}

void ReleaseHeldInput() {
  const QScopedValueRollback releasing(g_releasingHeldInput, true);
  // Held input waits in two queues: Qt's own, which a pass of the event loop
  // that does not wait may leave for later, and the platform plugin's (on X,
  // the X events not yet made Qt's), which the pass takes to the window that
  // has the focus then. All of it is taken now, while it is known for what it
  // is and the windows it was meant for still have the focus.
  QWindowSystemInterface::sendWindowSystemEvents(QEventLoop::AllEvents);
  QCoreApplication::processEvents();
}

bool ReleasingHeldInput() {
  return g_releasingHeldInput;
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
