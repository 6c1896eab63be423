// The editor window of a PN512 reader.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TCteckaPN512Form;
}

class TCteckaPN512Form : public QWidget {
  Q_OBJECT

 public:
  explicit TCteckaPN512Form(QWidget* parent = nullptr);
  ~TCteckaPN512Form() override;

 private:
  std::unique_ptr<Ui::TCteckaPN512Form> ui;
};

// Created at start with the other windows.
extern TCteckaPN512Form* CteckaPN512Form;
