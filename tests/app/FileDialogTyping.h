// Typing into Qt's own file dialog as a user does, and waiting for what the
// dialog does with it in the background.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "support/Patience.h"

// Types `typed` into the dialog's name field and waits until the dialog has
// listed `folder` (the completion of what was typed lists it). False when
// the dialog closed first.
inline bool TypeAndWaitForTheListOf(QFileDialog* dialog, const QString& typed, const QDir& folder) {
  auto* files = dialog->findChild<QFileSystemModel*>();
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!files || !edit) {
    ADD_FAILURE() << "not the dialog's own widgets";
    return false;
  }
  bool listed = false;
  QEventLoop waiting;
  QObject::connect(files, &QFileSystemModel::directoryLoaded, &waiting, [&](const QString& path) {
    if (QDir(path) != folder) return;
    listed = true;
    waiting.quit();
  });
  QObject::connect(dialog, &QDialog::finished, &waiting, &QEventLoop::quit);
  if (!QTest::qWaitForWindowActive(dialog, testing_support::kPatienceMs)) {
    ADD_FAILURE() << "the dialog did not become active";
    return false;
  }
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClicks(edit, typed);
  // Only a hang reaches the patience.
  QTimer::singleShot(testing_support::kPatienceMs, &waiting, &QEventLoop::quit);
  if (!listed) waiting.exec();
  return listed;
}
