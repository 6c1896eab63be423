// The About box: the program's title, its version and build date, where to
// get a new version and where to send error reports.
#pragma once

#include <QDialog>
#include <QPoint>
#include <memory>
#include <string>

class QLabel;
class QPushButton;

namespace Ui {
class TAboutForm;
}

inline constexpr char kDownloadUrl[] = "https://gatelreader.example.org/stazeni";
inline constexpr char kContactMail[] = "vyvoj@gatelreader.example.org";

// "Verze 1.0.0.0, vytvořeno 11.6.2024".
std::string AboutVersionText(const std::string& version, int day, int month, int year);

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutForm(QWidget* parent = nullptr);
  ~TAboutForm() override;

  void URLLabelClick();
  void MailLabelClick();
  void URLLabelMouseEnter();
  void URLLabelMouseLeave();
  void MailLabelMouseEnter();
  void MailLabelMouseLeave();

  QLabel* VersionText = nullptr;
  QLabel* URLLabel = nullptr;
  QLabel* MailLabel = nullptr;
  QPushButton* BitBtn1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormShow();

  std::unique_ptr<Ui::TAboutForm> ui;
  QPoint designPosition_;
};

// Created at start with the other windows.
extern TAboutForm* AboutForm;
