// Number fields of the editor windows: one-line edits that colour their
// background while the user types (not a number / out of range / fine), so a
// wrong entry shows before the window validates it.
//
// In a .ui file set the properties with stdset="0" (uic then goes through
// setProperty and so through the setters below), Text first, then Value or
// IntValue, as the layouts do.
#pragma once

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <cstdint>
#include <optional>

// Common part of the two range edits: the three colours and the colouring.
class TRangeEditBase : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QColor RangeColor READ RangeColor WRITE SetRangeColor)
  Q_PROPERTY(QColor NormalColor READ NormalColor WRITE SetNormalColor)
  Q_PROPERTY(QColor ErrColor READ ErrColor WRITE SetErrColor)

 public:
  static const QColor kDefaultRangeColor;  // light yellow
  static const QColor kDefaultErrColor;    // light red

  // An invalid colour stands for the style's own background (clDefault).
  QColor RangeColor() const { return rangeColor_; }
  void SetRangeColor(const QColor& color);
  QColor NormalColor() const { return normalColor_; }
  void SetNormalColor(const QColor& color);
  QColor ErrColor() const { return errColor_; }
  void SetErrColor(const QColor& color);

  // The colour the background has now (ErrColor, RangeColor or NormalColor).
  QColor Color() const { return color_; }
  void UpdateColor();

 signals:
  void OnChange();

 protected:
  enum class Reading { NotANumber, OutOfRange, InRange };
  // The integer edit colours before its change event, the decimal one after.
  TRangeEditBase(QWidget* parent, bool colourBeforeChange);
  virtual Reading Judge() const = 0;
  // The text without spaces and cut to 255 characters.
  std::string CleanText() const;

 private:
  void TextChanged();
  void ApplyColor(const QColor& color);

  QColor rangeColor_ = kDefaultRangeColor;
  QColor normalColor_;
  QColor errColor_ = kDefaultErrColor;
  QColor color_;
  bool colourBeforeChange_;
};

// A 32-bit integer, decimal or hexadecimal, with an allowed range.
class TRangeEdit : public TRangeEditBase {
  Q_OBJECT
  Q_PROPERTY(int MinRange READ MinRange WRITE SetMinRange)
  Q_PROPERTY(int MaxRange READ MaxRange WRITE SetMaxRange)
  Q_PROPERTY(int Value READ Value WRITE SetValue)
  Q_PROPERTY(bool IsHex READ IsHex WRITE SetIsHex)
  Q_PROPERTY(int HexDigits READ HexDigits WRITE SetHexDigits)
  Q_PROPERTY(bool IsOK READ IsOK)

 public:
  explicit TRangeEdit(QWidget* parent = nullptr);

  std::int32_t MinRange() const { return minRange_; }
  void SetMinRange(std::int32_t value);
  std::int32_t MaxRange() const { return maxRange_; }
  void SetMaxRange(std::int32_t value);
  bool IsHex() const { return isHex_; }
  void SetIsHex(bool value);
  int HexDigits() const { return hexDigits_; }
  // Neither recolours nor reformats the text.
  void SetHexDigits(int value) { hexDigits_ = value; }

  // The number typed, 0 when the text is not one; the range plays no part.
  std::int32_t Value() const;
  // Hex mode writes upper-case digits without "$", at least HexDigits of
  // them, a negative value as its 32-bit two's complement.
  void SetValue(std::int32_t value);
  bool IsOK() const;

  // nullopt when the text is not a number.
  std::optional<std::int32_t> ReadNumber() const;

 protected:
  Reading Judge() const override;

 private:
  std::int32_t minRange_ = -2147483647;
  std::int32_t maxRange_ = 2147483647;
  bool isHex_ = false;
  int hexDigits_ = 2;
};

// A decimal number with a fixed number of decimals, also read and written as
// an integer scaled by 10^Decimals. The decimal separator is always ".".
class TFloatRangeEdit : public TRangeEditBase {
  Q_OBJECT
  Q_PROPERTY(int Decimals READ Decimals WRITE SetDecimals)
  Q_PROPERTY(double MinRange READ MinRange WRITE SetMinRange)
  Q_PROPERTY(double MaxRange READ MaxRange WRITE SetMaxRange)
  Q_PROPERTY(double Value READ Value WRITE SetValue)
  Q_PROPERTY(int IntValue READ IntValue WRITE SetIntValue)
  Q_PROPERTY(bool IsOK READ IsOK)

 public:
  explicit TFloatRangeEdit(QWidget* parent = nullptr);

  int Decimals() const { return decimals_; }
  // Rewrites a number in the text with the new count of decimals.
  void SetDecimals(int value);
  double MinRange() const { return minRange_; }
  void SetMinRange(double value);
  double MaxRange() const { return maxRange_; }
  void SetMaxRange(double value);

  double Value() const;
  void SetValue(double value);
  // Value * 10^Decimals, rounded half to even.
  std::int32_t IntValue() const;
  void SetIntValue(std::int32_t value);
  bool IsOK() const;

  std::optional<double> ReadNumber() const;
  // `value` in fixed-point notation with Decimals digits after ".".
  std::string FormatNumber(double value) const;

 protected:
  Reading Judge() const override;

 private:
  int decimals_ = 1;
  double minRange_ = -1000.0;
  double maxRange_ = 1000.0;
};

enum class TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };

// Common part of the labelled inputs: a caption label and an embedded edit.
class TLabelledInputBase : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
  Q_PROPERTY(int EditWidth READ EditWidth WRITE SetEditWidth)

 public:
  QLabel* EmbeddedLabel() const { return label_; }

  QString Caption() const { return label_->text(); }
  void SetCaption(const QString& caption);
  // The hint is the label's only.
  QString Hint() const { return hint_; }
  void SetHint(const QString& hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show);
  QString Text() const;
  void SetText(const QString& text);

  int LabelSpacing() const { return labelSpacing_; }
  void SetLabelSpacing(int value);
  int EditWidth() const { return editWidth_; }
  void SetEditWidth(int value);
  TLabelPosition LabelPosition() const { return labelPosition_; }
  void SetLabelPosition(TLabelPosition value);

  // The embedded edit's colours.
  QColor RangeColor() const { return edit_->RangeColor(); }
  void SetRangeColor(const QColor& color) { edit_->SetRangeColor(color); }
  QColor NormalColor() const { return edit_->NormalColor(); }
  void SetNormalColor(const QColor& color) { edit_->SetNormalColor(color); }
  QColor ErrColor() const { return edit_->ErrColor(); }
  void SetErrColor(const QColor& color) { edit_->SetErrColor(color); }

  virtual void UpdateLayout();

 protected:
  TLabelledInputBase(QWidget* parent, TRangeEditBase* edit);
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ApplyHint();

  QLabel* label_;
  TRangeEditBase* edit_;
  QString hint_;
  bool showHint_ = true;
  int labelSpacing_ = 2;
  int editWidth_ = 100;
  TLabelPosition labelPosition_ = TLabelPosition::lpAbove;
};

class TRangeInput : public TLabelledInputBase {
  Q_OBJECT

 public:
  explicit TRangeInput(QWidget* parent = nullptr);

  TRangeEdit* EmbeddedEdit() const { return edit_; }

  std::int32_t MinRange() const { return edit_->MinRange(); }
  void SetMinRange(std::int32_t value) { edit_->SetMinRange(value); }
  std::int32_t MaxRange() const { return edit_->MaxRange(); }
  void SetMaxRange(std::int32_t value) { edit_->SetMaxRange(value); }
  std::int32_t Value() const { return edit_->Value(); }
  void SetValue(std::int32_t value) { edit_->SetValue(value); }
  bool IsHex() const { return edit_->IsHex(); }
  void SetIsHex(bool value) { edit_->SetIsHex(value); }
  int HexDigits() const { return edit_->HexDigits(); }
  void SetHexDigits(int value) { edit_->SetHexDigits(value); }
  bool IsOK() const { return edit_->IsOK(); }

 private:
  TRangeInput(QWidget* parent, TRangeEdit* edit);
  TRangeEdit* edit_;
};

class TFloatRangeInput : public TLabelledInputBase {
  Q_OBJECT

 public:
  explicit TFloatRangeInput(QWidget* parent = nullptr);

  TFloatRangeEdit* EmbeddedEdit() const { return edit_; }

  int Decimals() const { return edit_->Decimals(); }
  void SetDecimals(int value) { edit_->SetDecimals(value); }
  double MinRange() const { return edit_->MinRange(); }
  void SetMinRange(double value) { edit_->SetMinRange(value); }
  double MaxRange() const { return edit_->MaxRange(); }
  void SetMaxRange(double value) { edit_->SetMaxRange(value); }
  double Value() const { return edit_->Value(); }
  void SetValue(double value) { edit_->SetValue(value); }
  std::int32_t IntValue() const { return edit_->IntValue(); }
  void SetIntValue(std::int32_t value) { edit_->SetIntValue(value); }
  bool IsOK() const { return edit_->IsOK(); }

 private:
  TFloatRangeInput(QWidget* parent, TFloatRangeEdit* edit);
  TFloatRangeEdit* edit_;
};
