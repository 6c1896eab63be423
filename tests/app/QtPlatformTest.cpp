#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <string>
#include <vector>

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
  ~TranslationsRemoved() { qDeleteAll(qApp->findChildren<QTranslator*>()); }
};

std::string Plain(const QString& text) {
  return QString(text).remove(QLatin1Char('&')).toStdString();
}

// The texts of a Yes/No question box's buttons, as shown.
std::vector<std::string> QuestionButtons() {
  std::vector<std::string> texts;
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

TEST(InstallQtTranslation, WithoutTheTranslationQtStaysEnglish) {
  const TranslationsRemoved cleanup;
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  EXPECT_FALSE(platform::InstallQtTranslation(empty.path()));
  EXPECT_EQ(QuestionButtons(), (std::vector<std::string>{"Yes", "No"}));
}

TEST(InstallQtPlatform, InstallsDialogsPumpAndSettingsFile) {
  const TranslationsRemoved cleanup;
  platform::InstallQtPlatform();
  EXPECT_EQ(Plain(QCoreApplication::translate("QPlatformTheme", "&Yes")), "Ano");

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
