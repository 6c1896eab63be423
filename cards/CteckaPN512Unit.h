// The editor window of a PN512 reader.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cards/PN512Record.h"

namespace Ui {
class TCteckaPN512Form;
}

class TCteckaPN512Form : public QWidget {
  Q_OBJECT

 public:
  explicit TCteckaPN512Form(QWidget* parent = nullptr);
  ~TCteckaPN512Form() override;

  // Shows a record in the window's controls; nothing is sent.
  void ShowRecord(const TCteckaPN512& record);
  // The bus address the window's IDEdit shows.
  void SetUnitId(int id);

  // The login to the reader at bus address id: 1 a plain session, 2 an
  // enciphered one, 0 refused or failed.
  int RequestAccess(int id, const std::string& password, bool showErrors);
  // The read run's read of UnitList[index] from its unit, login included;
  // works also while the window does not exist.
  static void ReadFromList(int index);
  // The record from the reader's 480-byte FLASH image.
  static void UnpackImage(TCteckaPN512& record, const std::vector<std::uint8_t>& image);

  // The answer of the last login (RequestAccess).
  int LoginLevel = 0;

 private:
  std::unique_ptr<Ui::TCteckaPN512Form> ui;
};

// Created at start with the other windows.
extern TCteckaPN512Form* CteckaPN512Form;

struct UnitKind;
// The PN512 reader's entry of the unit-kind registry.
const UnitKind& CteckaPN512Kind();
