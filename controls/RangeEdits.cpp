/*
 * Line edits that tint their background by whether their text reads as a number inside an
 * inclusive range, and widgets that pair such an edit with a label. TRangeEditBase owns the
 * colouring. Each text change runs the subclass's Judge, which parses through ReadNumber, and
 * UpdateColor maps not-a-number, out-of-range and in-range to the error, range and normal colours.
 * TRangeEdit reads 32-bit integers in decimal or hex, and TFloatRangeEdit reads doubles with a '.'
 * separator and a fixed number of decimals. TLabelledInputBase takes over the edit it is given and
 * places the label around it.
 */
#include "RangeEdits.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/PascalConv.h"

namespace {

constexpr int kMaxTextLength = 255;

double PowerOfTen(int exponent) {
  return std::pow(10.0, exponent);
}

}  // namespace

// ---- TRangeEditBase ---------------------------------------------------------

const QColor TRangeEditBase::kDefaultRangeColor{0xFF, 0xFF, 0x88};
const QColor TRangeEditBase::kDefaultErrColor{0xFF, 0xB9, 0xB9};

TRangeEditBase::TRangeEditBase(QWidget* parent, bool colourBeforeChange)
    : QLineEdit(parent), colourBeforeChange_(colourBeforeChange) {
  connect(this, &QLineEdit::textChanged, this, &TRangeEditBase::TextChanged);
}

void TRangeEditBase::SetRangeColor(const QColor& color) {
  rangeColor_ = color;
  UpdateColor();
}

void TRangeEditBase::SetNormalColor(const QColor& color) {
  normalColor_ = color;
  UpdateColor();
}

void TRangeEditBase::SetErrColor(const QColor& color) {
  errColor_ = color;
  UpdateColor();
}

void TRangeEditBase::UpdateColor() {
  switch (Judge()) {
    case Reading::NotANumber:
      ApplyColor(errColor_);
      break;
    case Reading::OutOfRange:
      ApplyColor(rangeColor_);
      break;
    case Reading::InRange:
      ApplyColor(normalColor_);
      break;
  }
}

// Spaces are removed anywhere in the text, so "1 000" reads as 1000. Only the first kMaxTextLength
// remaining characters reach the parser.
std::string TRangeEditBase::CleanText() const {
  QString text = this->text();
  text.remove(QLatin1Char(' '));
  return text.left(kMaxTextLength).toStdString();
}

void TRangeEditBase::TextChanged() {
  // The flag set by the subclass picks the order: TRangeEdit recolours before OnChange fires, and
  // TFloatRangeEdit fires OnChange first, so its handlers still see the old colour.
  if (colourBeforeChange_) {
    UpdateColor();
    emit OnChange();
  } else {
    emit OnChange();
    UpdateColor();
  }
}

void TRangeEditBase::ApplyColor(const QColor& color) {
  color_ = color;
  QPalette palette = this->palette();
  // An invalid colour restores the application's base colour for this widget instead of leaving an
  // invalid brush in the palette.
  palette.setColor(QPalette::Base,
                   color.isValid() ? color : QApplication::palette(this).color(QPalette::Base));
  setPalette(palette);
}

// ---- TRangeEdit -------------------------------------------------------------

TRangeEdit::TRangeEdit(QWidget* parent) : TRangeEditBase(parent, true) {
  UpdateColor();
}

void TRangeEdit::SetMinRange(std::int32_t value) {
  minRange_ = value;
  UpdateColor();
}

void TRangeEdit::SetMaxRange(std::int32_t value) {
  maxRange_ = value;
  UpdateColor();
}

void TRangeEdit::SetIsHex(bool value) {
  isHex_ = value;
  UpdateColor();
}

std::optional<std::int32_t> TRangeEdit::ReadNumber() const {
  std::string text = CleanText();
  // A "$" the user typed himself must not make "$$" in hex mode.
  if (isHex_ && !text.starts_with('$')) text.insert(0, 1, '$');
  return platform::TryStrToInt(text);
}

std::int32_t TRangeEdit::Value() const {
  return ReadNumber().value_or(0);
}

void TRangeEdit::SetValue(std::int32_t value) {
  // Hex mode writes the value's 32-bit unsigned pattern with at least one digit, so -1 is
  // formatted from 0xFFFFFFFF. A hexDigits_ below 1 counts as 1.
  if (isHex_) {
    setText(QString::fromStdString(
        platform::IntToHex(static_cast<std::uint32_t>(value), std::max(hexDigits_, 1))));
  } else {
    setText(QString::number(value));
  }
  UpdateColor();
}

bool TRangeEdit::IsOK() const {
  return Judge() == Reading::InRange;
}

TRangeEditBase::Reading TRangeEdit::Judge() const {
  const auto number = ReadNumber();
  if (!number) return Reading::NotANumber;
  // Both bounds are inclusive: a number equal to minRange_ or maxRange_ is in range.
  if (*number < minRange_ || *number > maxRange_) return Reading::OutOfRange;
  return Reading::InRange;
}

// ---- TFloatRangeEdit --------------------------------------------------------

TFloatRangeEdit::TFloatRangeEdit(QWidget* parent) : TRangeEditBase(parent, false) {
  UpdateColor();
}

void TFloatRangeEdit::SetDecimals(int value) {
  decimals_ = value;
  // Text that parses is rewritten with the new number of decimals. Text that does not parse is
  // left as typed.
  if (const auto number = ReadNumber()) setText(QString::fromStdString(FormatNumber(*number)));
  UpdateColor();
}

void TFloatRangeEdit::SetMinRange(double value) {
  minRange_ = value;
  UpdateColor();
}

void TFloatRangeEdit::SetMaxRange(double value) {
  maxRange_ = value;
  UpdateColor();
}

std::optional<double> TFloatRangeEdit::ReadNumber() const {
  return platform::TryStrToFloat(CleanText(), '.');
}

std::string TFloatRangeEdit::FormatNumber(double value) const {
  // to_chars, unlike printf, ignores the locale: the separator stays ".".
  const int decimals = std::max(decimals_, 0);
  // A finite double in fixed notation has at most 309 integer digits, so 330 characters leave room
  // for the sign and the point, and each requested decimal adds one more.
  std::string buffer(330 + static_cast<std::size_t>(decimals), '\0');
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, decimals);
  buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
  return buffer;
}

double TFloatRangeEdit::Value() const {
  return ReadNumber().value_or(0.0);
}

void TFloatRangeEdit::SetValue(double value) {
  setText(QString::fromStdString(FormatNumber(value)));
  UpdateColor();
}

std::int32_t TFloatRangeEdit::IntValue() const {
  // IntValue scales by 10^decimals_ and rounds, so "1.23" with two decimals gives 123.
  // SetIntValue(123) goes the other way and writes "1.23".
  return static_cast<std::int32_t>(platform::Round(Value() * PowerOfTen(decimals_)));
}

void TFloatRangeEdit::SetIntValue(std::int32_t value) {
  SetValue(value / PowerOfTen(decimals_));
}

bool TFloatRangeEdit::IsOK() const {
  return Judge() == Reading::InRange;
}

TRangeEditBase::Reading TFloatRangeEdit::Judge() const {
  const auto number = ReadNumber();
  if (!number) return Reading::NotANumber;
  if (*number < minRange_ || *number > maxRange_) return Reading::OutOfRange;
  return Reading::InRange;
}

// ---- labelled inputs --------------------------------------------------------

TLabelledInputBase::TLabelledInputBase(QWidget* parent, TRangeEditBase* edit)
    : QWidget(parent), label_(new QLabel(this)), edit_(edit) {
  // The label starts with the object name as its text. The edit becomes a child of this widget,
  // editWidth_ wide and as tall as its size hint.
  label_->setText(objectName());
  edit_->setParent(this);
  edit_->resize(editWidth_, edit_->sizeHint().height());
  UpdateLayout();
}

void TLabelledInputBase::SetCaption(const QString& caption) {
  label_->setText(caption);
  UpdateLayout();
}

void TLabelledInputBase::SetHint(const QString& hint) {
  hint_ = hint;
  ApplyHint();
}

void TLabelledInputBase::SetShowHint(bool show) {
  showHint_ = show;
  ApplyHint();
}

void TLabelledInputBase::ApplyHint() {
  label_->setToolTip(showHint_ ? hint_ : QString());
}

QString TLabelledInputBase::Text() const {
  return edit_->text();
}

void TLabelledInputBase::SetText(const QString& text) {
  edit_->setText(text);
}

void TLabelledInputBase::SetLabelSpacing(int value) {
  if (value == labelSpacing_) return;
  labelSpacing_ = value;
  UpdateLayout();
}

void TLabelledInputBase::SetEditWidth(int value) {
  if (value == editWidth_) return;
  editWidth_ = value;
  UpdateLayout();
}

void TLabelledInputBase::SetLabelPosition(TLabelPosition value) {
  if (value == labelPosition_) return;
  labelPosition_ = value;
  UpdateLayout();
}

void TLabelledInputBase::UpdateLayout() {
  if (!label_ || !edit_) return;
  label_->adjustSize();
  const int labelHeight = label_->height();
  const int editHeight = edit_->height();
  // This centres the label on the edit: an edit 24 high and a label 16 high put the label's top at
  // 4.
  const int centredLabelTop = (editHeight - labelHeight) / 2;
  switch (labelPosition_) {
    case TLabelPosition::lpAbove:
      label_->move(0, 0);
      edit_->move(0, labelHeight + labelSpacing_);
      // Above and below stack the two widgets and fit the control's height to the lower one,
      // keeping its width. Left and right leave the control's size alone.
      resize(width(), edit_->geometry().bottom() + 1);
      break;
    case TLabelPosition::lpBelow:
      edit_->move(0, 0);
      label_->move(0, editHeight + labelSpacing_);
      resize(width(), label_->geometry().bottom() + 1);
      break;
    case TLabelPosition::lpLeft:
      // The edit is pinned to the control's current right edge, which is why resizeEvent relays
      // out only for this position.
      edit_->setGeometry(width() - editWidth_, 0, editWidth_, editHeight);
      label_->move(0, centredLabelTop);
      break;
    case TLabelPosition::lpRight:
      edit_->setGeometry(0, 0, editWidth_, editHeight);
      label_->move(editWidth_ + labelSpacing_, centredLabelTop);
      break;
  }
}

bool TLabelledInputBase::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // The label's adjusted size can depend on the font inherited from the new parent, so the layout
  // is redone after reparenting.
  if (event->type() == QEvent::ParentChange) UpdateLayout();
  return handled;
}

void TLabelledInputBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps an edit on the right edge there, as anchoring would.
  if (labelPosition_ == TLabelPosition::lpLeft) UpdateLayout();
}

// The delegating constructor creates the edit, and the base constructor reparents it to this
// widget. edit_ keeps it with its concrete type for the typed accessors.
TRangeInput::TRangeInput(QWidget* parent) : TRangeInput(parent, new TRangeEdit) {}

TRangeInput::TRangeInput(QWidget* parent, TRangeEdit* edit)
    : TLabelledInputBase(parent, edit), edit_(edit) {}

TFloatRangeInput::TFloatRangeInput(QWidget* parent)
    : TFloatRangeInput(parent, new TFloatRangeEdit) {}

TFloatRangeInput::TFloatRangeInput(QWidget* parent, TFloatRangeEdit* edit)
    : TLabelledInputBase(parent, edit), edit_(edit) {}
