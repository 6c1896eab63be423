// What the control tests share: pictures of a control, input as the window
// system delivers it, and property checks by name.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVariant>
#include <QWidget>
#include <initializer_list>

namespace controltesting {

// What the control does not paint keeps this colour.
inline const QColor kBackdrop(255, 0, 255);

inline QImage Render(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_RGB32);
  image.fill(kBackdrop);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

inline QString At(const QImage& image, int x, int y) {
  return QColor(image.pixel(x, y)).name();
}

// A key pressed and released.
inline void SendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(&widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(&widget, &release);
}

inline void SendMouse(QWidget& widget, QEvent::Type type, const QPoint& point,
                      Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(point), widget.mapToGlobal(QPointF(point)), button, buttons,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &event);
}

inline void Click(QWidget& widget, const QPoint& point) {
  SendMouse(widget, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
  SendMouse(widget, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
}

struct PropertyValue {
  const char* name;
  QVariant value;
};

// Each property read through the meta-object system has the value given.
inline void ExpectProperties(const QObject& object, std::initializer_list<PropertyValue> values) {
  for (const PropertyValue& expected : values) {
    const QVariant actual = object.property(expected.name);
    EXPECT_TRUE(actual.isValid()) << expected.name << " is not a property";
    EXPECT_EQ(actual, expected.value) << expected.name << ": " << actual.toString().toStdString();
  }
}

// A control laid out as in a window: on a shown parent, so that resizing
// reaches it at once.
class HostedControl : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(400, 300);
    host.show();
  }

  QWidget host;
};

}  // namespace controltesting
