// A text-log window: a text area and a button that saves the text to a file.
// Nothing in the program opens it.
#pragma once

#include <QPoint>
#include <QWidget>
#include <memory>

class QPlainTextEdit;
class QPushButton;

namespace Ui {
class TTextLogForm;
}

inline constexpr char kTextLogFilter[] = "Textové soubory|*.txt";
inline constexpr char kTextLogExt[] = "TXT";

class TTextLogForm : public QWidget {
  Q_OBJECT

 public:
  explicit TTextLogForm(QWidget* parent = nullptr);
  ~TTextLogForm() override;

  void SaveBtnClick();

  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* CloseBtn = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FormResize();
  void FormShow();

  std::unique_ptr<Ui::TTextLogForm> ui;
  QPoint designPosition_;
};

// Created at start with the other windows.
extern TTextLogForm* TextLogForm;
