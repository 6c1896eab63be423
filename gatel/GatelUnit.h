// The editor window of a first-generation Gatel unit.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TGatelForm;
}

class TGatelForm : public QWidget {
  Q_OBJECT

 public:
  explicit TGatelForm(QWidget* parent = nullptr);
  ~TGatelForm() override;

 private:
  std::unique_ptr<Ui::TGatelForm> ui;
};

// Created at start with the other windows.
extern TGatelForm* GatelForm;
