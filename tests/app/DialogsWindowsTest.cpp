/*
 * Tests two dialogs: the day-of-week picker and the eight-bit mask editor. The helpers send
 * made-up mouse and key events straight to a widget and find children by object name. The mask
 * tests also grab a box's rendered image to tell which bits it shows. Each modal `exec` is driven
 * through a `NextDialog` whose action clicks or types in the shown window. `Seen` then confirms
 * that the action ran.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <array>
#include <string>

#include "NextDialog.h"
#include "dialogs/MaskaUnit.h"
#include "dialogs/VyberDnuUnit.h"

namespace {

// Press and release go at the widget's centre through `sendEvent`, so no window system or visible
// window is involved. The release carries `NoButton` as the held buttons, as after a real click.
void Click(QWidget* widget) {
  const QPointF at = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

// Only a key press is sent, with no release.
void PressEscape(QWidget* widget) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

// A missing child is recorded as a non-fatal failure that names it. The null pointer is still
// returned to the caller.
template <typename Widget>
Widget* Find(const QWidget* window, const char* name) {
  auto* widget = window->findChild<Widget*>(QString::fromLatin1(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// ---- days of the week ---------------------------------------------------------

std::array<bool, 7> Ticked(const TVyberDnuForm& form) {
  // Index k reads box `CheckBox` k+1, Monday first.
  std::array<bool, 7> ticked{};
  for (int k = 0; k < 7; ++k) {
    ticked[k] = Find<QCheckBox>(&form, ("CheckBox" + std::to_string(k + 1)).c_str())->isChecked();
  }
  return ticked;
}

TEST(TVyberDnuForm, HasTheDaysOfTheWeek) {
  TVyberDnuForm form;
  EXPECT_EQ(form.objectName().toStdString(), "VyberDnuForm");
  EXPECT_EQ(form.windowTitle().toStdString(), "Výběr dnů");
  EXPECT_EQ(form.size(), QSize(137, 300));
  const char* days[] = {"Pondělí", "Úterý", "Středa", "Čtvrtek", "Pátek", "Sobota", "Neděle"};
  for (int k = 0; k < 7; ++k) {
    const auto* box = Find<QCheckBox>(&form, ("CheckBox" + std::to_string(k + 1)).c_str());
    EXPECT_EQ(box->text().toStdString(), days[k]);
    // The boxes are 32 pixels apart. For example, Sunday (k = 6) sits at y = 16 + 192 = 208.
    EXPECT_EQ(box->pos(), QPoint(16, 16 + 32 * k));
  }
  const auto* ok = Find<QPushButton>(&form, "BitBtn1");
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(ok->geometry(), QRect(9, 248, 115, 40));
}

TEST(TVyberDnuForm, TicksTheDaysOfTheTextAndReturnsTheTickedOnesOnOK) {
  struct Case {
    const char* text;
    std::array<bool, 7> ticked;
    std::int32_t mask;
  };
  // Digit d sets bit d−1. "531" gives 1+4+16 = 0x15. In "7x7,2", the other characters and the
  // repeated 7 add nothing, giving bits 6 and 1 = 0x42. The digits 0, 8 and 9 tick nothing.
  const Case cases[] = {
      {"531", {true, false, true, false, true, false, false}, 0x15},
      {"1357", {true, false, true, false, true, false, true}, 0x55},
      {"7x7,2", {false, true, false, false, false, false, true}, 0x42},
      {"1234567", {true, true, true, true, true, true, true}, 0x7F},
      {"089", {}, 0},
      {"", {}, 0},
  };
  TVyberDnuForm form;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    form.SetDaysText(c.text);
    EXPECT_EQ(form.DayMask, c.mask);
    EXPECT_EQ(Ticked(form), c.ticked);
    // A new `NextDialog` is made for each case, for that case's single `exec`.
    NextDialog<TVyberDnuForm> user(
        [](TVyberDnuForm* shown) { Click(Find<QPushButton>(shown, "BitBtn1")); });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_TRUE(user.Seen());
    EXPECT_EQ(form.DayMask, c.mask);
  }
}

TEST(TVyberDnuForm, TheUserChangesTheDays) {
  TVyberDnuForm form;
  // "12" ticks Monday and Tuesday. The clicks untick Monday and tick Sunday, leaving bits 1 and 6
  // = 0x42.
  form.SetDaysText("12");
  NextDialog<TVyberDnuForm> user([](TVyberDnuForm* shown) {
    Click(Find<QCheckBox>(shown, "CheckBox1"));
    Click(Find<QCheckBox>(shown, "CheckBox7"));
    Click(Find<QPushButton>(shown, "BitBtn1"));
  });
  ASSERT_EQ(form.exec(), QDialog::Accepted);
  EXPECT_EQ(form.DayMask, 0x42);

  // Shown again without SetDaysText, the boxes are as they were left.
  NextDialog<TVyberDnuForm> again([](TVyberDnuForm* shown) {
    EXPECT_TRUE(Find<QCheckBox>(shown, "CheckBox2")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(shown, "CheckBox7")->isChecked());
    Click(Find<QCheckBox>(shown, "CheckBox3"));
    PressEscape(shown);
  });
  EXPECT_EQ(form.exec(), QDialog::Rejected);
  EXPECT_TRUE(again.Seen());
  // Closed without OK: the mask is not taken from the boxes.
  EXPECT_EQ(form.DayMask, 0x42);
}

TEST(TVyberDnuForm, SetDayMaskTicksTheBoxesOfItsBits) {
  TVyberDnuForm form;
  // 0x41 has bits 0 and 6, so only Monday and Sunday are ticked.
  form.SetDayMask(0x41);
  EXPECT_EQ(form.DayMask, 0x41);
  EXPECT_EQ(Ticked(form), (std::array<bool, 7>{true, false, false, false, false, false, true}));
}

// ---- bit mask -------------------------------------------------------------------

// Bit 7 is the leftmost box, PaintBox1.
QWidget* BoxOfBit(const TMaskaForm& form, int bit) {
  // For example, bit 0 maps to `PaintBox8` and bit 7 to `PaintBox1`.
  return Find<QWidget>(&form, ("PaintBox" + std::to_string(8 - bit)).c_str());
}

// Whether the box shows the picture of a set bit, told from the rendered box.
bool ShowsSet(QWidget* box) {
  // A dark centre (lightness under 200) counts as set. The corner must be the black frame whatever
  // the bit.
  const QImage image = box->grab().toImage();
  const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
  const QColor corner = image.pixelColor(0, 0);
  EXPECT_EQ(corner, QColor(Qt::black));  // the frame
  return middle.lightness() < 200;
}

std::string Shown(const TMaskaForm& form) {
  std::string bits;
  // Bits are read from bit 7 down, so the string reads like the binary number.
  for (int bit = 7; bit >= 0; --bit) bits += ShowsSet(BoxOfBit(form, bit)) ? '1' : '0';
  return bits;
}

TEST(TMaskaForm, LaysOutEightBoxesAndTheEdit) {
  TMaskaForm form;
  EXPECT_EQ(form.objectName().toStdString(), "MaskaForm");
  EXPECT_EQ(form.windowTitle().toStdString(), "MaskaForm");
  EXPECT_EQ(form.size(), QSize(395, 166));
  for (int k = 1; k <= 8; ++k) {
    const auto* box = Find<QWidget>(&form, ("PaintBox" + std::to_string(k)).c_str());
    // Boxes step 32 pixels right from x = 24. Each box's `Tag` is its bit, so `PaintBox1` has Tag
    // 7.
    EXPECT_EQ(box->geometry(), QRect(24 + 32 * (k - 1), 24, 26, 26));
    EXPECT_EQ(box->property("Tag").toInt(), 8 - k);
  }
  const auto* edit = Find<QLineEdit>(&form, "MaskaEdit");
  EXPECT_EQ(edit->pos().x(), 296);
  EXPECT_EQ(edit->width(), 80);
  // The edit is centred vertically on the row of boxes.
  EXPECT_EQ(edit->geometry().center().y(), BoxOfBit(form, 7)->geometry().center().y());
  EXPECT_TRUE(Find<QPushButton>(&form, "BitBtn1")->isDefault());
}

TEST(TMaskaForm, ClicksToggleBitsAndTheEditShowsThem) {
  struct Case {
    const char* start;
    int bit;  // clicked
    const char* after;
  };
  // The click flips one bit, and the text is rewritten as upper-case hex with at least two digits.
  // "zz" and "" count as 0, so bit 0 gives "01". Bits above the low eight stay: 0x1FF becomes
  // 0x1FE, and 0xFFFFFFFF with bit 7 cleared becomes 0xFFFFFF7F. 0xA5 XOR 0x02 gives "A7".
  const Case cases[] = {
      {"00", 7, "80"},
      {"80", 7, "00"},
      {"zz", 0, "01"},
      {"", 3, "08"},
      {"1FF", 0, "1FE"},
      {"a5", 1, "A7"},
      {"FFFFFFFF", 7, "FFFFFF7F"},
  };
  TMaskaForm form;
  auto* edit = Find<QLineEdit>(&form, "MaskaEdit");
  form.show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    edit->setText(c.start);
    Click(BoxOfBit(form, c.bit));
    EXPECT_EQ(edit->text().toStdString(), c.after);
  }
  form.hide();
}

TEST(TMaskaForm, BoxesShowTheLowEightBitsOfTheText) {
  TMaskaForm form;
  auto* edit = Find<QLineEdit>(&form, "MaskaEdit");
  form.show();
  // Only the low eight bits show, so "1FF" fills every box. "zz" and "$1" show none.
  for (const auto& [text, bits] :
       std::vector<std::pair<const char*, const char*>>{{"00", "00000000"},
                                                        {"A5", "10100101"},
                                                        {"1FF", "11111111"},
                                                        {"zz", "00000000"},
                                                        {"$1", "00000000"},
                                                        {"80", "10000000"}}) {
    SCOPED_TRACE(text);
    edit->setText(text);
    EXPECT_EQ(Shown(form), bits);
  }
  form.hide();
}

TEST(TMaskaForm, AcceptsTypedTextUncheckedAndCancelRejects) {
  TMaskaForm form;
  auto* edit = Find<QLineEdit>(&form, "MaskaEdit");
  edit->setText("0F");
  NextDialog<TMaskaForm> typing([](TMaskaForm* shown) {
    auto* field = Find<QLineEdit>(shown, "MaskaEdit");
    field->selectAll();
    // "xyz" is not hex. The test shows that OK accepts it and leaves the text unchanged.
    field->insert("xyz");
    Click(Find<QPushButton>(shown, "BitBtn1"));
  });
  ASSERT_EQ(form.exec(), QDialog::Accepted);
  EXPECT_EQ(edit->text().toStdString(), "xyz");

  edit->setText("0F");
  NextDialog<TMaskaForm> cancelling([](TMaskaForm* shown) {
    // Bit 7 is toggled before Cancel. The test checks only that the dialog is rejected.
    Click(BoxOfBit(*shown, 7));
    Click(Find<QPushButton>(shown, "BitBtn2"));
  });
  EXPECT_EQ(form.exec(), QDialog::Rejected);
  EXPECT_TRUE(cancelling.Seen());
}

}  // namespace
