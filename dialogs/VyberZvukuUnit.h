// The sound-choice dialog and the units' built-in sounds.
#pragma once

#include <QDialog>
#include <QPoint>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "dialogs/NotaUnit.h"

namespace Ui {
class TVyberZvukuForm;
}

// Per sound: its number, the repeat flag (0 or 1), the tone count, then the
// tones as (timer value, duration in 10 ms) pairs.
extern const std::array<std::uint8_t, 378> kBuiltInSounds;

struct BuiltInSound {
  bool repeat;  // loops until stopped
  TMelodie melody;
};
// Nothing for a number the table does not hold (0 "Není", or above 24).
std::optional<BuiltInSound> FindBuiltInSound(int number);

class TVyberZvukuForm : public QDialog {
  Q_OBJECT

 public:
  explicit TVyberZvukuForm(QWidget* parent = nullptr);
  ~TVyberZvukuForm() override;

  // Before showing: selects the sound whose number `text` holds, or, when it
  // is not the number of an item, puts the text itself into the edit field.
  void SetSound(const QString& text);
  // After closing: the selected item's number, or with no item selected the
  // typed text as a number (0 when it is none).
  int GetSound() const;

  // Closing the dialog stops a preview that is still playing.
  void done(int result) override;

  // For its next showing only: the dialog goes to `topLeft` (next to the
  // editor's field) rather than to its design place on the main window's
  // monitor.
  void PlaceNextTo(QPoint topLeft) { fieldPosition_ = topLeft; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void PlayBtnClick();
  void VyberZvukuCBTextEdited(const QString& text);

  std::unique_ptr<Ui::TVyberZvukuForm> ui;
  QPoint designPosition_;
  std::optional<QPoint> fieldPosition_;
};

// Created at start with the other windows; the editors hand sound numbers to it.
extern TVyberZvukuForm* VyberZvukuForm;

// An editor's sound button for `field`: the dialog placed next to the field
// (PlaceNextToField), preset with `text` and shown over the field's window.
// The number chosen; nothing when the user cancels.
std::optional<int> ChooseSound(QWidget* field, const QString& text);
