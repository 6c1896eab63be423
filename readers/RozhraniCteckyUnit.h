// The editor window of a reader interface.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TRozhraniCteckyForm;
}

class TRozhraniCteckyForm : public QWidget {
  Q_OBJECT

 public:
  explicit TRozhraniCteckyForm(QWidget* parent = nullptr);
  ~TRozhraniCteckyForm() override;

 private:
  std::unique_ptr<Ui::TRozhraniCteckyForm> ui;
};

// Created at start with the other windows.
extern TRozhraniCteckyForm* RozhraniCteckyForm;
