#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "FileDialogTyping.h"
#include "NextDialog.h"
#include "platform/OneLineEdits.h"
#include "platform/QtDialogs.h"
#include "support/Patience.h"
#include "support/UnwrittenFifo.h"
#include "support/WindowClicks.h"

namespace {

using platform::ModalResult;
using platform::MsgKind;

struct FilterCase {
  std::string given;
  std::string expected;
};

TEST(QtFileFilter, ConvertsWidgetLibraryFilters) {
  const std::vector<FilterCase> cases = {
      {"Seznam zařízení|*.seznam|Vše|*.*", "Seznam zařízení (*.seznam);;Vše (*.*)"},
      {"Obrázky|*.bmp;*.jpg", "Obrázky (*.bmp *.jpg)"},
      {"Hex| *.hex ; *.a43 ;", "Hex (*.hex *.a43)"},
      {"Karty|*.karta|Vše", "Karty (*.karta)"},
      {"Prázdný||Vše|*.*", "Vše (*.*)"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::QtFileFilter(c.given), c.expected) << "filter: " << c.given;
  }
}

// Either a button to click or, when none, the Escape key.
struct BoxCase {
  MsgKind kind;
  platform::MsgButtons buttons;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons shown;
  QMessageBox::StandardButton press;
  ModalResult expected;
  std::string caption = {};
};

TEST(QtDialogsMessageBox, ShowsKindAndButtonsAndReturnsThePressedOne) {
  using platform::mbAbort, platform::mbCancel, platform::mbIgnore, platform::mbNo, platform::mbOK,
      platform::mbRetry, platform::mbYes;
  const std::vector<BoxCase> cases = {
      {MsgKind::Warning, mbOK, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok,
       ModalResult::mrOK},
      {MsgKind::Error, mbAbort | mbRetry | mbIgnore, QMessageBox::Critical,
       QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry,
       ModalResult::mrRetry, "Chyba"},
      {MsgKind::Error, mbAbort | mbRetry | mbIgnore, QMessageBox::Critical,
       QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::NoButton,
       ModalResult::mrAbort},
      {MsgKind::Confirmation, mbYes | mbNo, QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, ModalResult::mrYes},
      {MsgKind::Confirmation, mbYes | mbNo, QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, ModalResult::mrNo},
      {MsgKind::Information, mbYes | mbNo | mbCancel, QMessageBox::Information,
       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton,
       ModalResult::mrCancel},
      {MsgKind::None, mbIgnore, QMessageBox::NoIcon, QMessageBox::Ignore, QMessageBox::Ignore,
       ModalResult::mrIgnore},
  };
  const std::string text = "Ukončit přístup? <b>ne</b>";
  platform::QtDialogs dialogs;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const BoxCase& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    NextDialog<QMessageBox> answer([&](QMessageBox* box) {
      EXPECT_EQ(box->icon(), c.icon);
      EXPECT_EQ(box->standardButtons(), c.shown);
      EXPECT_EQ(box->windowTitle().toStdString(),
                c.caption.empty() ? QApplication::applicationName().toStdString() : c.caption);
      EXPECT_EQ(box->text().toStdString(), text);
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      if (c.press != QMessageBox::NoButton) {
        box->button(c.press)->click();
      } else {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
      }
    });
    EXPECT_EQ(dialogs.MessageBox(text, c.kind, c.buttons, c.caption), c.expected);
    EXPECT_TRUE(answer.Seen());
  }
}

// A box of a short text is still wide enough for its caption beside the
// title bar's icon and its three buttons.
TEST(QtDialogsMessageBox, ShowsItsWholeCaption) {
  platform::QtDialogs dialogs;
  const std::string caption = "Poslední přiložený čip";
  NextDialog<QMessageBox> answer([&](QMessageBox* box) {
    const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
    const int titleBar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
    EXPECT_GE(box->width(),
              titleFont.horizontalAdvance(QString::fromStdString(caption)) + 4 * titleBar);
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(dialogs.MessageBox("Typ=DesFire\r\nID=045A3182C26B80", MsgKind::Information,
                               platform::mbOK, caption),
            ModalResult::mrOK);
  EXPECT_TRUE(answer.Seen());
}

TEST(QtDialogsInputBox, ReturnsTheTypedTextOrKeepsTheDefaultWhenCancelled) {
  platform::QtDialogs dialogs;
  std::string value = "mordune";
  {
    NextDialog<QInputDialog> answer([](QInputDialog* dialog) {
      EXPECT_EQ(dialog->windowTitle().toStdString(), "Přístup");
      EXPECT_EQ(dialog->labelText().toStdString(), "Zadejte heslo:");
      EXPECT_EQ(dialog->textValue().toStdString(), "mordune");
      dialog->setTextValue(QStringLiteral("nové heslo"));
      dialog->accept();
    });
    EXPECT_TRUE(dialogs.InputBox("Přístup", "Zadejte heslo:", value));
    EXPECT_TRUE(answer.Seen());
  }
  EXPECT_EQ(value, "nové heslo");
  {
    NextDialog<QInputDialog> answer([](QInputDialog* dialog) {
      dialog->setTextValue(QStringLiteral("zahozeno"));
      dialog->reject();
    });
    EXPECT_FALSE(dialogs.InputBox("Přístup", "Zadejte heslo:", value));
    EXPECT_TRUE(answer.Seen());
  }
  EXPECT_EQ(value, "nové heslo");
}

TEST(QtDialogsInputBox, TakesAPastedLineBreakAsASpace) {
  platform::KeepEveryLineEditOneLine();  // as the program does at its start
  platform::QtDialogs dialogs;
  std::string value;
  NextDialog<QInputDialog> answer([](QInputDialog* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    testing_support::PasteByKeys(edit, QStringLiteral("heslo\r\nnové"));
    dialog->accept();
  });
  EXPECT_TRUE(dialogs.InputBox("Špatné heslo", "Zadejte správné heslo", value));
  EXPECT_TRUE(answer.Seen());
  EXPECT_EQ(value, "heslo nové");
}

TEST(QtDialogsSaveFile, ShowsTheDescriptionsAndAddsTheDefaultExtension) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  platform::FileDialogOptions options;
  options.title = "Uložit seznam";
  options.filter = "Seznam zařízení|*.seznam|Vše|*.*";
  options.defaultExt = "seznam";
  options.initialDir = dir.path().toStdString();

  platform::QtDialogs dialogs;
  NextDialog<QFileDialog> answer([](QFileDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Uložit seznam");
    // What the user sees: the descriptions alone, as the windows wrote them.
    const auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (types) {
      std::vector<std::string> shown;
      for (int i = 0; i < types->count(); ++i) shown.push_back(types->itemText(i).toStdString());
      EXPECT_EQ(shown, (std::vector<std::string>{"Seznam zařízení", "Vše"}));
    } else {
      ADD_FAILURE() << "no file type list";
    }
    dialog->selectFile(QStringLiteral("budova"));
    static_cast<QDialog*>(dialog)->accept();
  });
  std::string path;
  ASSERT_TRUE(dialogs.SaveFile(options, path));
  EXPECT_TRUE(answer.Seen());
  EXPECT_EQ(path, QDir(dir.path()).filePath(QStringLiteral("budova.seznam")).toStdString());
}

TEST(QtDialogsSaveFile, ReportsWhichOfTwoItemsWithTheSamePatternWasChosen) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  platform::FileDialogOptions options;
  options.filter = "Seznam zařízení|*.seznam|Seznam karet|*.csv|Přístupy|*.csv";
  options.initialDir = dir.path().toStdString();
  options.filterIndex = 2;

  platform::QtDialogs dialogs;
  NextDialog<QFileDialog> answer([](QFileDialog* dialog) {
    EXPECT_EQ(platform::FilterItemOf("Seznam zařízení|*.seznam|Seznam karet|*.csv|Přístupy|*.csv",
                                     dialog->selectedNameFilter().toStdString()),
              2);
    dialog->selectNameFilter(QStringLiteral("Přístupy (*.csv)"));
    dialog->selectFile(QStringLiteral("pristupy.csv"));
    static_cast<QDialog*>(dialog)->accept();
  });
  std::string path;
  int chosen = 0;
  ASSERT_TRUE(dialogs.SaveFile(options, path, &chosen));
  EXPECT_TRUE(answer.Seen());
  EXPECT_EQ(chosen, 3);
}

// What a user does in the save dialog: types `name` over what the file name
// field holds and clicks the save button.
void TypeNameAndSave(QFileDialog* dialog, const QString& name) {
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* buttons = dialog->findChild<QDialogButtonBox*>();
  ASSERT_TRUE(edit && buttons) << "not the dialog's own widgets";
  // Typed with the field in focus, as the dialog takes a user's typing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, testing_support::kPatienceMs));
  QTest::mouseClick(edit, Qt::LeftButton);
  ASSERT_TRUE(edit->hasFocus());
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, name);
  ASSERT_EQ(edit->text(), name);
  for (QAbstractButton* button : buttons->buttons()) {
    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) button->click();
  }
}

// The same after picking item `item` of the file types with the arrow keys.
void ChooseTypeAndTypeName(QFileDialog* dialog, int item, const QString& name) {
  auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_TRUE(types) << "not the dialog's own widgets";
  for (int i = types->currentIndex() + 1; i < item; ++i) QTest::keyClick(types, Qt::Key_Down);
  ASSERT_EQ(types->currentIndex(), item - 1);
  TypeNameAndSave(dialog, name);
}

// The replace question is about the file the save writes: a name typed
// without an extension has the chosen item's extension before the dialog
// asks. An item that names no one extension of its own gives the default.
TEST(QtDialogsSaveFile, AsksBeforeReplacingTheFileTheNameWithTheChosenExtensionNames) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"other.seznam", "other.csv"}) {
    QFile file(QDir(dir.path()).filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  platform::FileDialogOptions options;
  options.filter = "Seznam jednotek|*.seznam|Seznam karet|*.csv|Výpis přístupů|*.csv|Vše|*.*";
  options.defaultExt = "seznam";
  options.initialDir = dir.path().toStdString();
  const struct {
    int item;
    const char* typed;
    const char* written;
    bool asked;
  } cases[] = {
      {1, "other", "other.seznam", true},
      {2, "karty", "karty.csv", false},
      {3, "other", "other.csv", true},
      {4, "budova", "budova.seznam", false},
      {2, "other.seznam", "other.seznam", true},
      // A dot alone is an extension the user typed: nothing is added.
      {1, "budova.", "budova.", false},
  };
  platform::QtDialogs dialogs;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.item) + " " + c.typed);
    std::string asked;
    NextDialog<QMessageBox> replace([&](QMessageBox* box) {
      asked = box->text().toStdString();
      box->button(QMessageBox::Yes)->click();
    });
    NextDialog<QFileDialog> answer([&](QFileDialog* dialog) {
      ChooseTypeAndTypeName(dialog, c.item, QString::fromUtf8(c.typed));
    });
    std::string path;
    int chosen = 0;
    ASSERT_TRUE(dialogs.SaveFile(options, path, &chosen));
    EXPECT_TRUE(answer.Seen());
    EXPECT_EQ(path, QDir(dir.path()).filePath(QString::fromUtf8(c.written)).toStdString());
    EXPECT_EQ(chosen, c.item);
    EXPECT_EQ(replace.Seen(), c.asked);
    if (c.asked) {
      EXPECT_EQ(asked.rfind(c.written, 0), 0u) << asked;
    }
  }
}

// The program's working folder, changed for as long as one of these lives.
class WorkingFolder {
 public:
  explicit WorkingFolder(const QString& path) : saved_(QDir::currentPath()) {
    EXPECT_TRUE(QDir::setCurrent(path));
  }
  ~WorkingFolder() { QDir::setCurrent(saved_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  QString saved_;
};

// A name typed relative to the folder shown: a folder's name, with or without
// the slash, opens that folder; any other name is a file's and gets the
// chosen item's extension. What the program's working folder holds, folders
// of the same names among them, changes neither.
TEST(QtDialogsSaveFile, ATypedFolderNameOpensTheFolderAndAFileNameGetsTheExtension) {
  QTemporaryDir dir;
  QTemporaryDir work;
  ASSERT_TRUE(dir.isValid() && work.isValid());
  const QDir shown(dir.path());
  ASSERT_TRUE(shown.mkdir(QStringLiteral("zalohy")));
  ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("zz")));
  ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("spolecne")));
  ASSERT_TRUE(shown.mkdir(QStringLiteral("spolecne")));
  const WorkingFolder working(work.path());

  platform::FileDialogOptions options;
  options.filter = "Seznam jednotek|*.seznam|Vše|*.*";
  options.defaultExt = "seznam";
  options.initialDir = dir.path().toStdString();
  const struct {
    const char* typed;
    // The folder the name opens, where "budova" is typed next; none for a file.
    const char* opens;
    const char* written;
  } cases[] = {
      {"zalohy", "zalohy", "zalohy/budova.seznam"},
      {"zalohy/", "zalohy", "zalohy/budova.seznam"},
      {"spolecne", "spolecne", "spolecne/budova.seznam"},
      {"zz", nullptr, "zz.seznam"},
      {"zalohy/zz", nullptr, "zalohy/zz.seznam"},
  };
  platform::QtDialogs dialogs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    NextDialog<QFileDialog> answer([&](QFileDialog* dialog) {
      if (!c.opens) {
        TypeNameAndSave(dialog, QString::fromUtf8(c.typed));
        return;
      }
      // As a user opens a folder: its name and Return.
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_TRUE(edit);
      ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, testing_support::kPatienceMs));
      QTest::mouseClick(edit, Qt::LeftButton);
      QTest::keyClicks(edit, QString::fromUtf8(c.typed));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      ASSERT_TRUE(dialog->isVisible()) << "the dialog closed instead of opening the folder";
      EXPECT_EQ(dialog->directory().absolutePath(),
                shown.absoluteFilePath(QString::fromUtf8(c.opens)));
      // The folder's name is not left to be typed on, nor its suggestions open.
      EXPECT_EQ(edit->text(), QString());
      EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
      TypeNameAndSave(dialog, QStringLiteral("budova"));
    });
    std::string path;
    ASSERT_TRUE(dialogs.SaveFile(options, path));
    EXPECT_TRUE(answer.Seen());
    EXPECT_EQ(path, shown.filePath(QString::fromUtf8(c.written)).toStdString());
  }
}

// The entries of a folder that anything opened or read while one of these
// watched, as the kernel tells them; the folder's own listing is not counted.
class EntriesOpened {
 public:
  explicit EntriesOpened(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS),
              0);
  }
  ~EntriesOpened() { close(fd_); }
  EntriesOpened(const EntriesOpened&) = delete;
  EntriesOpened& operator=(const EntriesOpened&) = delete;

  std::set<std::string> Names() {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) names_.insert(event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return names_;
  }

 private:
  int fd_;
  std::set<std::string> names_;
};

// The names the dialog's list of files holds in `folder`.
std::set<std::string> ListedIn(QFileSystemModel* files, const QString& folder) {
  std::set<std::string> names;
  const QModelIndex parent = files->index(folder);
  for (int row = 0; row < files->rowCount(parent); ++row) {
    names.insert(files->fileName(files->index(row, 0, parent)).toStdString());
  }
  return names;
}

// A file dialog tells a file's type by its name. Listing a folder typed into
// the name field, or completing a name in it, opens none of its entries: a
// file may never end (a device, the kernel's messages), and a read of it
// would hold the program for good. The folder is listed and the dialog still
// answers.
TEST(QtDialogsFiles, ListAndCompleteAFolderWithoutOpeningWhatItHolds) {
  QTemporaryDir start;
  QTemporaryDir dir;
  ASSERT_TRUE(start.isValid() && dir.isValid());
  const QDir shown(dir.path());
  for (const auto& [name, bytes] :
       {std::pair{"zprava", "Dobrý den\n"}, std::pair{"budova.seznam", "[Zarizeni 3]\r\n"}}) {
    QFile file(shown.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  const testing_support::UnwrittenFifo pipe(shown.filePath(QStringLiteral("roura")).toStdString());
  platform::FileDialogOptions options;
  options.filter = "Seznam jednotek|*.seznam|Vše|*";
  options.filterIndex = 2;
  options.initialDir = start.path().toStdString();

  const struct {
    bool save;
    QString typed;
  } cases[] = {
      {false, shown.path() + QLatin1Char('/')},
      {false, shown.filePath(QStringLiteral("zp"))},
      {false, shown.filePath(QStringLiteral("roura"))},
      {true, shown.path() + QLatin1Char('/')},
      {true, shown.filePath(QStringLiteral("bu"))},
  };
  platform::QtDialogs dialogs;
  for (const auto& c : cases) {
    SCOPED_TRACE((c.save ? "save: " : "open: ") + c.typed.toStdString());
    EntriesOpened opened(dir.path());
    std::set<std::string> listed;
    NextDialog<QFileDialog> answer([&](QFileDialog* dialog) {
      ASSERT_TRUE(TypeAndWaitForTheListOf(dialog, c.typed, shown))
          << "the folder typed was not listed";
      auto* files = dialog->findChild<QFileSystemModel*>();
      listed = ListedIn(files, shown.path());
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    std::string path;
    EXPECT_FALSE(c.save ? dialogs.SaveFile(options, path) : dialogs.OpenFile(options, path));
    EXPECT_TRUE(answer.Seen());
    const std::set<std::string> files = {"budova.seznam", "zprava"};
    EXPECT_TRUE(std::includes(listed.begin(), listed.end(), files.begin(), files.end()))
        << ::testing::PrintToString(listed);
    EXPECT_EQ(opened.Names(), std::set<std::string>{}) << "opened or read";
  }
  EXPECT_FALSE(pipe.FreedABlockedOpen()) << "a read of the pipe waited for a writer";
}

TEST(QtFileFilterItems, AreCountedOverThePairsAsTheWindowsWroteThem) {
  const std::string filter = "A|*.a|Bez vzoru||C|*.c;*.d";
  EXPECT_EQ(platform::QtFileFilter(filter), "A (*.a);;C (*.c *.d)");
  EXPECT_EQ(platform::FilterItemOf(filter, "A (*.a)"), 1);
  EXPECT_EQ(platform::FilterItemOf(filter, "C (*.c *.d)"), 3);
  EXPECT_EQ(platform::FilterItemOf(filter, "C"), 3);
  EXPECT_EQ(platform::FilterItemOf(filter, "C (*.c)"), 0);
}

}  // namespace
