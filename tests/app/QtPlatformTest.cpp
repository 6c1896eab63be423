/*
 * Checks the Qt platform layer: once the Qt translation is installed, message boxes, file dialog
 * labels and buttons, and the file dialog's detailed list all show Czech text; when no translation
 * file is found, Qt stays English. It also checks that InstallQtPlatform sets the dialogs, the
 * clock's message pump and the settings file path, and that ShellOpen refuses a missing file. Each
 * test that installs a translation holds a TranslationsRemoved for its whole body. Shown texts are
 * compared after Plain strips the mnemonic signs, and QuestionButtons drives a real Yes/No box
 * through NextDialog.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <algorithm>
#include <string>
#include <vector>

#include "FileDialogTyping.h"
#include "NextDialog.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/QtDialogs.h"
#include "platform/QtPlatform.h"
#include "platform/Settings.h"

namespace {

// Takes every installed translation out again, so that the other tests of the
// binary see Qt as it starts.
struct TranslationsRemoved {
  // Only translators that are children of qApp are found and deleted here, so a translation
  // installed with another parent would outlive the test.
  ~TranslationsRemoved() { qDeleteAll(qApp->findChildren<QTranslator*>()); }
};

std::string Plain(const QString& text) {
  // Removes every '&', so "&Yes" compares as "Yes"; a doubled "&&" loses both signs.
  return QString(text).remove(QLatin1Char('&')).toStdString();
}

// The texts of a Yes/No question box's buttons, as shown.
std::vector<std::string> QuestionButtons() {
  std::vector<std::string> texts;
  // The callback runs on the next QMessageBox shown. It reads both button texts before clicking
  // No, and that click is what makes MessageBox return mrNo below.
  NextDialog<QMessageBox> answer([&](QMessageBox* box) {
    texts = {Plain(box->button(QMessageBox::Yes)->text()),
             Plain(box->button(QMessageBox::No)->text())};
    box->button(QMessageBox::No)->click();
  });
  platform::QtDialogs dialogs;
  EXPECT_EQ(dialogs.MessageBox("Ukončit program?", platform::MsgKind::Confirmation,
                               platform::mbYes | platform::mbNo, {}),
            platform::ModalResult::mrNo);
  EXPECT_TRUE(answer.Seen());
  return texts;
}

TEST(InstallQtTranslation, QuestionBoxesAndFileDialogsSpeakCzech) {
  const TranslationsRemoved cleanup;
  ASSERT_TRUE(platform::InstallQtTranslation());
  EXPECT_EQ(QuestionButtons(), (std::vector<std::string>{"Ano", "Ne"}));

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  platform::FileDialogOptions options;
  options.title = "Otevřít seznam";
  options.filter = "Seznam zařízení|*.seznam";
  options.initialDir = dir.path().toStdString();
  std::vector<std::string> labels;
  std::vector<std::string> buttons;
  NextDialog<QFileDialog> answer([&](QFileDialog* dialog) {
    // Labels are collected in findChildren order, and the expected list relies on that order.
    for (const QLabel* label : dialog->findChildren<QLabel*>())
      labels.push_back(Plain(label->text()));
    const auto* box = dialog->findChild<QDialogButtonBox*>();
    if (box) {
      for (const QAbstractButton* button : box->buttons()) buttons.push_back(Plain(button->text()));
    }
    dialog->reject();
  });
  std::string path;
  EXPECT_FALSE(platform::QtDialogs().OpenFile(options, path));
  EXPECT_TRUE(answer.Seen());
  EXPECT_EQ(buttons, (std::vector<std::string>{"Otevřít", "Zrušit"}));
  EXPECT_EQ(labels, (std::vector<std::string>{"Hledat v:", "Název souboru:", "Soubory typu:"}));
}

// The program speaks Czech whatever the system's language, and so does a file
// dialog's list of files: the types, the sizes and the dates in it too.
TEST(InstallQtTranslation, AFileDialogListsTheFilesInCzech) {
  const TranslationsRemoved cleanup;
  ASSERT_TRUE(platform::InstallQtTranslation());
  QTemporaryDir start;
  QTemporaryDir dir;
  ASSERT_TRUE(start.isValid() && dir.isValid());
  const QDir shown(dir.path());
  ASSERT_TRUE(shown.mkdir(QStringLiteral("zalohy")));
  for (const auto& [name, size] :
       {std::pair{"budova.seznam", 3}, std::pair{"poznamky", 4}, std::pair{"karty.csv", 5000}}) {
    QFile file(shown.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
  }
  // The time is built in local time, so the dialog's local date column shows exactly the text
  // expected below.
  const QDateTime changed(QDate(2024, 3, 1), QTime(14, 5));
  const timespec times[2] = {{changed.toSecsSinceEpoch(), 0}, {changed.toSecsSinceEpoch(), 0}};
  // Every entry, the folder included, gets the same access time (times[0]) and modification time
  // (times[1]), so one date string fits every row.
  for (const QString& name : shown.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(shown.filePath(name)).constData(), times, 0),
              0);
  }

  platform::FileDialogOptions options;
  options.filter = "Vše|*";
  // The dialog starts in another folder, so the shown folder is reached only by typing its path,
  // as a user would.
  options.initialDir = start.path().toStdString();
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  NextDialog<QFileDialog> answer([&](QFileDialog* dialog) {
    auto* details = dialog->findChild<QAbstractButton*>(QStringLiteral("detailModeButton"));
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(details && view) << "not the dialog's own widgets";
    // As a user opens the folder: its name and Return, then the detailed view.
    ASSERT_TRUE(TypeAndWaitForTheListOf(dialog, shown.path() + QLatin1Char('/'), shown))
        << "the folder typed was not listed";
    // Return opens the typed folder. The detail mode button then switches to the tree view, which
    // has the name, size, type and date columns.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    details->click();
    ASSERT_TRUE(view->isVisible());
    const QAbstractItemModel* model = view->model();
    const int columns = view->header()->count();
    for (int column = 0; column < columns; ++column) {
      headers.push_back(Plain(model->headerData(column, Qt::Horizontal).toString()));
    }
    // Only rows under the view's root are read, which are the entries of the opened folder.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
      std::vector<std::string> cells;
      for (int column = 0; column < columns; ++column) {
        cells.push_back(model->index(row, column, root).data().toString().toStdString());
      }
      rows.push_back(cells);
    }
    dialog->reject();
  });
  std::string path;
  EXPECT_FALSE(platform::QtDialogs().OpenFile(options, path));
  EXPECT_TRUE(answer.Seen());
  EXPECT_EQ(headers, (std::vector<std::string>{"Název", "Velikost", "Typ", "Datum změny"}));
  // Rows are sorted so the check does not depend on the model's row order.
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{
                      {"budova.seznam", "3 bajty", "Soubor SEZNAM", "01.03.24 14:05"},
                      {"karty.csv", "4,88 KiB", "Soubor CSV", "01.03.24 14:05"},
                      {"poznamky", "4 bajty", "Soubor", "01.03.24 14:05"},
                      {"zalohy", "", "Složka", "01.03.24 14:05"},
                  }));
}

TEST(InstallQtTranslation, WithoutTheTranslationQtStaysEnglish) {
  const TranslationsRemoved cleanup;
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  // The empty folder holds no translation file, so the install reports false and the buttons keep
  // Qt's English texts.
  EXPECT_FALSE(platform::InstallQtTranslation(empty.path()));
  EXPECT_EQ(QuestionButtons(), (std::vector<std::string>{"Yes", "No"}));
}

TEST(InstallQtPlatform, InstallsDialogsPumpAndSettingsFile) {
  const TranslationsRemoved cleanup;
  platform::InstallQtPlatform();
  // A Qt string translated in the QPlatformTheme context shows that InstallQtPlatform also
  // installed the translation.
  EXPECT_EQ(Plain(QCoreApplication::translate("QPlatformTheme", "&Yes")), "Ano");

  EXPECT_NE(dynamic_cast<platform::QtDialogs*>(&platform::CurrentDialogs()), nullptr);

  bool delivered = false;
  // A zero-delay single shot fires only when Qt processes its events, so delivered turns true only
  // if ProcessMessages runs the Qt event loop.
  QTimer::singleShot(0, [&] { delivered = true; });
  platform::TheSystemClock().ProcessMessages();
  EXPECT_TRUE(delivered) << "the clock's pump does not run the Qt event loop";

  const QString expected = QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                               .filePath(QStringLiteral("GatelReader.ini"));
  EXPECT_EQ(platform::SettingsFilePath(), expected.toStdString());

  // Clears the global dialogs and pump that InstallQtPlatform set, so later tests in the binary do
  // not use them.
  platform::SetDialogs(nullptr);
  platform::TheSystemClock().SetMessagePump(nullptr);
}

TEST(ShellOpen, RefusesAFileThatDoesNotExist) {
  // The path lies in a folder this test never creates, so ShellOpen must return false.
  EXPECT_FALSE(
      platform::ShellOpen(QDir::temp().filePath("GatelReader-none/Napoveda.pdf").toStdString()));
}

}  // namespace
