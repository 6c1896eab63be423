// The service window of a reader interface.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TRozhraniCteckyServisForm;
}

class TRozhraniCteckyServisForm : public QDialog {
  Q_OBJECT

 public:
  explicit TRozhraniCteckyServisForm(QWidget* parent = nullptr);
  ~TRozhraniCteckyServisForm() override;

 private:
  std::unique_ptr<Ui::TRozhraniCteckyServisForm> ui;
};

// Created at start with the other windows.
extern TRozhraniCteckyServisForm* RozhraniCteckyServisForm;
