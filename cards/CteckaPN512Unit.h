// The editor window of a PN512 reader.
#pragma once

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cards/PN512Record.h"
#include "readers/ReaderSession.h"

namespace Ui {
class TCteckaPN512Form;
}
class QTableWidget;

inline constexpr char kPN512FileFilter[] = "Soubory čtečky|*.Ctecka";
inline constexpr char kPN512FileExt[] = "Ctecka";
inline constexpr char kPN512CodeTableSection[] = "Ctecka";
inline constexpr char kPN512CodeTableKey[] = "CodeTable";
inline constexpr char kPN512HelpFolder[] = "CteckaPN512";

class TCteckaPN512Form : public QWidget {
  Q_OBJECT

 public:
  explicit TCteckaPN512Form(QWidget* parent = nullptr);
  ~TCteckaPN512Form() override;

  // Shows a record in the window's controls (not IDEdit, the permission
  // names or the chip tabs); nothing is sent.
  void ShowRecord(const TCteckaPN512& record);
  // The bus address the window's IDEdit shows.
  void SetUnitId(int id);

  // The login to the reader at bus address id: 1 a plain session, 2 an
  // enciphered one, 0 refused or failed (with showErrors the window is given
  // back and the reason shown).
  int RequestAccess(int id, const std::string& password, bool showErrors);
  // The read run's read of UnitList[index] from its unit, login included;
  // works also while the window does not exist.
  static void ReadFromList(int index);
  // The record from the reader's 480-byte FLASH image (byte 256 and bytes
  // 462-479 are not read).
  static void UnpackImage(TCteckaPN512& record, const std::vector<std::uint8_t>& image);
  // Bytes 0-255 and 257-461 of `image` from the record; the rest stays.
  static void PackImage(const TCteckaPN512& record, std::vector<std::uint8_t>& image);

  void ZmenitButtonClick();
  void ReadButtonClick();
  void WriteButtonClick();
  void ExistButtonClick();
  void HWIDButtonClick();
  void PristupBtnClick();
  void OpenButtonClick();
  void SaveButtonClick();
  void LoadSTBtnClick();
  void SaveSTBtnClick();
  void HelpButtonClick();
  void ServisBtnClick();
  void PevnaCastMemoChange();
  void JednoduchyCipCBChange();
  void PovolitVsechnaPovoleniMIClick();
  void ZrusitVechnaPovoleniMIClick();

  // The login of this window's commands (and of the read run's PN512 step).
  ReaderSession Session;
  // The level of the last login, as its caller stored it.
  std::int32_t& LoginLevel = Session.LoginLevel;
  // The outcome of the last "Změnit"; "Zapsat" writes only after a good one.
  bool ChangesAccepted = false;
  // The grid the pop-up menu was last opened on; none for anything else.
  QTableWidget* PopupComponent = nullptr;

  // The card tools: the chip list and the card wizard.
  void SeznamCipuBtnClick();
  void Pruvodce2BtnClick();

 private:
  void ConnectCardTools();
  void FormCreate();
  void ShowPermissions(const TCteckaPN512& record);
  void SetAllPermissions(const char* value);
  void SaveSettings(const std::string& path);
  void LoadSettings(const std::string& path);

  std::unique_ptr<Ui::TCteckaPN512Form> ui;
};

// Created at start with the other windows.
extern TCteckaPN512Form* CteckaPN512Form;

struct UnitKind;
// The PN512 reader's entry of the unit-kind registry.
const UnitKind& CteckaPN512Kind();
