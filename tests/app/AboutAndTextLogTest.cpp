/*
 * Tests the program's about box and its text log window, reached through the MainFormTest fixture.
 * Each test builds the program windows afresh with the audio library missing and the resulting
 * question answered with Ignore. The recorded dialogs are then cleared, so a test sees only the
 * boxes, file dialogs and opened URLs it caused itself. The about-box tests check texts, places,
 * images, the link cursors and hover styling, and which URLs the clicks open. The text-log tests
 * check its layout across resizes, saving with CR LF line ends, a cancelled file dialog, and a
 * write that fails part-way.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QApplication>
#include <QMouseEvent>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "MainFormFixture.h"
#include "ProgramVersion.h"
#include "app/AboutUnit.h"
#include "app/Startup.h"
#include "app/TextLogUnit.h"
#include "support/FailingWrites.h"
#include "support/TempFolder.h"

namespace {

// Binary mode keeps the CR LF line ends exactly as the program wrote them, so the tests can
// compare them byte for byte.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Sends a press and then a release at (2, 2) inside the widget; the release reports no button
// still held, which ends the click the way a real one would.
void Click(QWidget* widget, Qt::MouseButton button) {
  const QPointF at(2, 2);
  const QPointF global = widget->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

class AboutAndTextLogTest : public MainFormTest {
 protected:
  void SetUp() override {
    // The missing audio library makes startup ask a question, so its Ignore answer has to be
    // queued before the windows are created.
    AudioLibraryName = kMissingAudioLibrary;
    dialogs.AnswerNext(platform::ModalResult::mrIgnore);
    windows_ = CreateProgramWindows(QStringList{QStringLiteral("GatelReader")});
    // Drops the startup records so that later checks of Boxes() and OpenedUrls() count only what
    // the test itself did.
    dialogs.Clear();
  }
  void TearDown() override {
    // The windows are released before the base fixture's tear-down runs.
    windows_ = {};
    MainFormTest::TearDown();
  }

  // A missing child fails the test but still returns null, so a caller that dereferences it needs
  // its own ASSERT, as the label loop has.
  template <typename T>
  static T* Control(QWidget* form, const char* name) {
    T* control = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  ProgramWindows windows_;
  testing_support::TempFolder folder_{"textlog"};
};

// ---- About box ---------------------------------------------------------------------------

TEST(AboutVersionText, DayMonthAndYearWithoutLeadingZeros) {
  // Day and month have no zero padding: 1 January gives "1.1.2025", not "01.01.2025".
  EXPECT_EQ(AboutVersionText("1.2.3.4", 11, 6, 2024), "Verze 1.2.3.4, vytvořeno 11.6.2024");
  EXPECT_EQ(AboutVersionText("2.0.0.1", 1, 1, 2025), "Verze 2.0.0.1, vytvořeno 1.1.2025");
}

TEST_F(AboutAndTextLogTest, AboutBoxShowsItsTextsAtTheirPlacesWithTheBuildDate) {
  ASSERT_NE(AboutForm, nullptr);
  EXPECT_EQ(AboutForm->windowTitle().toStdString(), "O programu");
  EXPECT_EQ(AboutForm->size(), QSize(444, 402));

  const struct {
    const char* name;
    QPoint place;
    std::string text;
  } labels[] = {
      {"Label1", {48, 16}, "Čtení a konfigurace přístupových systémů"},
      {"VersionText", {24, 224},
       std::string("Verze ") + platform::kProgramVersion + ", vytvořeno 11.6.2024"},
      {"Label3", {24, 248}, "Novou verzi můžete stáhnout na"},
      {"URLLabel", {24, 272}, kDownloadUrl},
      {"Label4", {24, 296}, "Informace o chybách a návrzích na zlepšení"},
      {"MailLabel", {24, 320}, std::string("posílejte vývojáři (") + kContactMail + ")"},
  };
  // Each label must have its exact design position and text; VersionText joins the program version
  // with the build date 11.6.2024.
  for (const auto& l : labels) {
    SCOPED_TRACE(l.name);
    const QLabel* label = Control<QLabel>(AboutForm, l.name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->pos(), l.place);
    EXPECT_EQ(label->text().toStdString(), l.text);
  }
  EXPECT_TRUE(Control<QLabel>(AboutForm, "Label1")->font().bold());
  EXPECT_TRUE(Control<QLabel>(AboutForm, "Label2")->font().bold());
  EXPECT_EQ(Control<QLabel>(AboutForm, "Label2")->pos(), QPoint(104, 120));
  EXPECT_FALSE(Control<QLabel>(AboutForm, "Label2")->text().isEmpty());

  const QLabel* image1 = Control<QLabel>(AboutForm, "Image1");
  const QLabel* image2 = Control<QLabel>(AboutForm, "Image2");
  // Each image's geometry equals its pixmap size, so the images are shown at their natural size.
  EXPECT_EQ(image1->geometry(), QRect(64, 48, 302, 65));
  EXPECT_EQ(image1->pixmap().size(), QSize(302, 65));
  EXPECT_EQ(image2->geometry(), QRect(64, 152, 300, 59));
  EXPECT_EQ(image2->pixmap().size(), QSize(300, 59));
  EXPECT_TRUE(image2->pixmap().hasAlpha());

  EXPECT_EQ(AboutForm->URLLabel->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(AboutForm->MailLabel->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(AboutForm->BitBtn1->geometry(), QRect(168, 360, 99, 30));
}

TEST_F(AboutAndTextLogTest, TheLinksOpenTheWebPageAndTheMailProgramOnAClick) {
  Click(AboutForm->URLLabel, Qt::LeftButton);
  EXPECT_EQ(dialogs.OpenedUrls(), std::vector<std::string>{kDownloadUrl});

  // The right click must open nothing, so the list ends with exactly the download URL and the
  // mailto link.
  Click(AboutForm->MailLabel, Qt::RightButton);
  Click(AboutForm->MailLabel, Qt::LeftButton);
  EXPECT_EQ(dialogs.OpenedUrls(),
            (std::vector<std::string>{kDownloadUrl, std::string("mailto:") + kContactMail}));
}

TEST_F(AboutAndTextLogTest, TheLinksTurnBlueAndUnderlinedUnderTheMouse) {
  for (QLabel* link : {AboutForm->URLLabel, AboutForm->MailLabel}) {
    SCOPED_TRACE(link->objectName().toStdString());
    const QColor normal = link->palette().color(QPalette::WindowText);
    // Entering a link turns it blue and underlined; leaving restores the colour recorded before,
    // and hovering alone opens no URL.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), normal);
  }
  EXPECT_TRUE(dialogs.OpenedUrls().empty());
}

TEST_F(AboutAndTextLogTest, AboutBoxOpensAtItsDesignPlaceAndClosesWithItsButton) {
  AboutForm->show();
  const QPoint first = AboutForm->pos();
  AboutForm->BitBtn1->click();
  EXPECT_FALSE(AboutForm->isVisible());
  // The form is moved while it is hidden, so showing it again must put it back at its first place.
  AboutForm->move(first + QPoint(50, 50));
  AboutForm->show();
  EXPECT_EQ(AboutForm->pos(), first);
  AboutForm->hide();
}

// ---- Text log ----------------------------------------------------------------------------

TEST_F(AboutAndTextLogTest, TextLogHasItsSizeAndKeepsItsControlsInPlaceWhenResized) {
  ASSERT_NE(TextLogForm, nullptr);
  EXPECT_EQ(TextLogForm->windowTitle().toStdString(), "Záznamy");
  EXPECT_EQ(TextLogForm->size(), QSize(728, 507));
  EXPECT_EQ(TextLogForm->minimumSize(), QSize(294, 200));
  EXPECT_FALSE(TextLogForm->isVisible());
  EXPECT_TRUE(TextLogForm->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(TextLogForm->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(TextLogForm->Memo1->toPlainText().toStdString(), "Memo1");
  EXPECT_EQ(TextLogForm->Memo1->pos(), QPoint(8, 8));
  EXPECT_EQ(TextLogForm->SaveBtn->text().toStdString(), "Uložit");
  EXPECT_EQ(TextLogForm->CloseBtn->text().toStdString(), "&Zavřít");

  // The memo keeps 8-pixel margins and 68 pixels below it, e.g. 300 - 68 = 232 high. The buttons
  // stay 107 pixels apart and move by about half the width change: widening from 400 to 728 moves
  // Save from 109 to 273.
  const struct {
    QSize client;
    QRect memo;
    QPoint save;
    QPoint close;
  } cases[] = {
      {{400, 300}, {8, 8, 384, 232}, {109, 258}, {216, 258}},
      {{301, 200}, {8, 8, 285, 132}, {59, 158}, {166, 158}},
      {{728, 507}, {8, 8, 712, 439}, {273, 465}, {380, 465}},
  };
  for (const auto& c : cases) {
    TextLogForm->resize(c.client);
    QApplication::sendPostedEvents();
    // The resize event is sent by hand so the layout also runs on the hidden form.
    QResizeEvent resize(c.client, TextLogForm->size());
    QApplication::sendEvent(TextLogForm, &resize);
    EXPECT_EQ(TextLogForm->Memo1->geometry(), c.memo) << c.client.width();
    EXPECT_EQ(TextLogForm->SaveBtn->pos(), c.save) << c.client.width();
    EXPECT_EQ(TextLogForm->CloseBtn->pos(), c.close) << c.client.width();
  }
}

TEST_F(AboutAndTextLogTest, TextLogSavesItsLinesEachEndedByCrLf) {
  const std::string path = folder_.PathOf("log.txt");
  dialogs.AnswerNextFile(path);
  TextLogForm->SaveBtn->click();
  // The untouched memo saves as its single line "Memo1". The later text "první\ndruhý\n" gives two
  // CR LF lines, with no empty third line from the final newline.
  EXPECT_EQ(ReadFile(path), "Memo1\r\n");
  ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
  EXPECT_EQ(dialogs.FileDialogs()[0].filter, "Textové soubory|*.txt");
  EXPECT_EQ(dialogs.FileDialogs()[0].defaultExt, "TXT");

  TextLogForm->Memo1->setPlainText(QStringLiteral("první\ndruhý\n"));
  dialogs.AnswerNextFile(path);
  TextLogForm->SaveBtn->click();
  EXPECT_EQ(ReadFile(path), "první\r\ndruhý\r\n");

  // A null answer stands for a cancelled dialog: the file keeps its earlier contents and no
  // message box appears.
  dialogs.AnswerNextFile(std::nullopt);
  TextLogForm->Memo1->setPlainText(QStringLiteral("jiný"));
  TextLogForm->SaveBtn->click();
  EXPECT_EQ(ReadFile(path), "první\r\ndruhý\r\n");
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(AboutAndTextLogTest, TextLogThatCannotBeSavedKeepsTheOldFileAndSaysSo) {
  const std::string path = folder_.Write("log.txt", "old\r\n");
  TextLogForm->Memo1->setPlainText(QStringLiteral("a longer text than the disk takes"));
  dialogs.AnswerNextFile(path);
  // Queues the OK that closes the error box the failed save is expected to show.
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  {
    // Writes fail only while this object lives. The old file must survive unchanged, no other file
    // may be left in the folder, and the single error box must name the path.
    const testing_support::FailingWrites full;
    TextLogForm->SaveBtn->click();
  }
  EXPECT_EQ(ReadFile(path), "old\r\n");
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"log.txt"});
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
  EXPECT_NE(dialogs.Boxes()[0].text.find(path), std::string::npos);
}

}  // namespace
