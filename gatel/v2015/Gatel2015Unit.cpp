// The frame of the Gatel 2015 editor: its tabs and menus, showing a unit and
// the steps every device button starts with.
#include "gatel/v2015/Gatel2015Unit.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QShowEvent>
#include <QTimer>

#include "editing/DirectUnit.h"
#include "editing/EditorServices.h"
#include "data/UnitList.h"
#include "editing/WindowPlacement.h"
#include "comm/BusCommands.h"
#include "comm/CipherUnit.h"
#include "comm/EncipheredCommand.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "comm/SuperMode.h"
#include "platform/Dialogs.h"
#include "ui_Gatel2015Unit.h"

// The global is cleared by the destructor of the instance it points to, so a destroyed window does
// not stay reachable through it.
TGatel2015Form* Gatel2015Form = nullptr;

namespace {

// Timer1's period; it is created here but not started, and LeaveAutoIButton stops it.
constexpr int kCardReaderTimerMs = 500;
// The parameter AutoEndConfiguration sends with the access command to take the unit out of
// configuration mode.
constexpr int kLeaveConfigParameter = 0;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TGatel2015Form::TGatel2015Form(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TGatel2015Form>()) {
  // The widgets must exist first: BuildPopupMenu and the Connect calls below use them, and
  // FormDesignPosition reads the laid-out window.
  ui->setupUi(this);
  DesignPosition = FormDesignPosition(this);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kCardReaderTimerMs);
  BuildPopupMenu();
  ui->SearchEdit->hide();
  // The layout file cannot carry a CR; these hints have CR LF line ends.
  ui->UpBtn->setToolTip(QString::fromUtf8("Přesune vybranou kartu nahoru\r\n+CTRL = 10 řádků"));
  ui->DownBtn->setToolTip(QString::fromUtf8("Přesune vybranou kartu dolů\r\n+CTRL = 10 řádků"));
  ui->PridatPosledniBtn->setToolTip(QString::fromUtf8(
      "Přidá na konec záznamu poslední přiloženou kartu.\r\nPokud karta již existuje, přesune na "
      "ní kurzor."));
  ui->PridatZUSB->setToolTip(QString::fromUtf8(
      "Přidá na konec záznamu poslední kartu přiloženou na USB čtečku připojenou do "
      "počítače.\r\nPokud karta již existuje, přesune na ní kurzor."));
  ConnectConfiguration();
  ConnectCommands();
  ConnectUnitCommands();
  ConnectCards();
  ConnectLastCard();
  ConnectCardTransfer();
  ConnectClock();
  ConnectRecords();
}

TGatel2015Form::~TGatel2015Form() {
  if (Gatel2015Form == this) Gatel2015Form = nullptr;
}

// Every action gets an object name. The two submenus each use a QActionGroup, which Qt makes
// exclusive by default, so only one view and only one data source are checked at a time.
void TGatel2015Form::BuildPopupMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  const auto item = [this](QMenu* menu, const char* name, const char* text) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(name);
    return action;
  };
  item(PopupMenu1, "Upravit", "Upravit");
  item(PopupMenu1, "Pridat", "Přidat");
  item(PopupMenu1, "Odstranit", "Odstranit");
  item(PopupMenu1, "PridatPosledni", "Přidat poslední");
  item(PopupMenu1, "Vymazat", "Vymazat seznam");

  QMenu* views = PopupMenu1->addMenu(QString::fromUtf8("Zobrazit jako"));
  views->setObjectName("ZobrazitJako");
  auto* viewGroup = new QActionGroup(this);
  ZHardwaroveID = item(views, "ZHardwaroveID", "Hardwarové ID");
  ZDveCisla = item(views, "ZDveCisla", "Dvě čísla (3 byty)");
  ZDesitkoveCislo = item(views, "ZDesitkoveCislo", "Desítkové číslo (4 byty)");
  ZDesitkoveCislo1 = item(views, "ZDesitkoveCislo1", "Desítkové číslo (4 první byty)");
  ZDesitkoveCislo2 =
      item(views, "ZDesitkoveCislo2", "Desítkové číslo (4 byty, od druhé pozice pozpátku)");
  for (QAction* a : {ZHardwaroveID, ZDveCisla, ZDesitkoveCislo, ZDesitkoveCislo1, ZDesitkoveCislo2}) {
    a->setCheckable(true);
    viewGroup->addAction(a);
  }
  // Hardware ID is the view a fresh window starts with.
  ZHardwaroveID->setChecked(true);

  item(PopupMenu1, "NastavitSloupec", "Nastavit sloupec");
  item(PopupMenu1, "NastavitSloupecSPristupem", "Nastavit sloupec s přístupem");
  QMenu* source = PopupMenu1->addMenu(QString::fromUtf8("Data z konfigurátoru"));
  source->setObjectName("DataZKonfiguratoru");
  auto* sourceGroup = new QActionGroup(this);
  MenuDataVorlen = item(source, "MenuDataVorlen", "Vorlen");
  MenuDataiButton = item(source, "MenuDataiButton", "iButton");
  MenuDataAutoiButton = item(source, "MenuDataAutoiButton", "Auto iButton");
  for (QAction* a : {MenuDataVorlen, MenuDataiButton, MenuDataAutoiButton}) {
    a->setCheckable(true);
    sourceGroup->addAction(a);
  }
  // Vorlen is the data source a fresh window starts with.
  MenuDataVorlen->setChecked(true);
  item(PopupMenu1, "KopirovatRadek", "Kopírovat řádek");
  item(PopupMenu1, "VlozitRadek", "Vložit řádek na konec");
  item(PopupMenu1, "PresunoutNaZacatek", "Přesunout na začátek");
  item(PopupMenu1, "PresunoutNaKonec", "Přesunout na konec");
  item(PopupMenu1, "PresunoutNaPozici", "Přesunout na pozici");
}

void TGatel2015Form::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window back from minimised keeps its place and its maximised state.
  if (!event->spontaneous()) PlaceFormOnMainFormMonitor(this, DesignPosition);
}

void TGatel2015Form::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Minimised (a hide of the window system's own), the editor keeps its link
  // for when it comes back; a command still runs on it.
  const EditorServices* services = CurrentEditorServices();
  // The Bluetooth link is closed only when the program itself hides the window and no device
  // command is running.
  if (ConnectionMode == cmBluetooth && !event->spontaneous() &&
      !(services && services->DeviceCommandRunning())) {
    CloseBluetoothLink();
  }
}

int TGatel2015Form::SelectedIndex() const {
  // Gives -1 without editor services, and also for a row past the end of UnitList.
  if (!CurrentEditorServices()) return -1;
  const int row = CurrentEditorServices()->SelectedLine();
  return row >= 0 && row < static_cast<int>(UnitList.size()) ? row : -1;
}

void TGatel2015Form::LeaveAutoIButton() {
  // Nothing changes unless Auto iButton is checked. Checking iButton unchecks it through the
  // exclusive group.
  if (!MenuDataAutoiButton->isChecked()) return;
  MenuDataiButton->setChecked(true);
  Timer1->stop();
}

int TGatel2015Form::CommonStart() {
  // The hardware check comes first and is the only one with a message. A missing selection stops
  // silently, before the data source is touched.
  if (ConnectionMode != cmConfigurator && ConnectionMode != cmGatel2015Usb &&
      ConnectionMode != cmBluetooth) {
    platform::ShowMessage(kMsgSelectCompatibleHardware, platform::MsgKind::Error,
                          platform::mbAbort);
    return -1;
  }
  const int index = SelectedIndex();
  if (index < 0) return -1;
  LeaveAutoIButton();
  return index;
}

bool TGatel2015Form::DirectLink(int index) const {
  // USB needs only an open link, whatever the index. Bluetooth needs a valid index to a Gatel 2015
  // entry, but not an open link.
  if (ConnectionMode == cmGatel2015Usb) return IsLinkOpen();
  return ConnectionMode == cmBluetooth && index >= 0 &&
         index < static_cast<int>(UnitList.size()) && UnitList[index].Typ == dtGatel2015;
}

void TGatel2015Form::ReconnectBluetooth(int index) {
  // Nothing happens when the unit answers. Otherwise the link is rebuilt by the entry's Nazev and
  // waited on once more, and the outcome of that second wait is not checked.
  if (ConnectionMode != cmBluetooth || WaitUnitReady(index)) return;
  CloseBluetoothLink();
  ConnectBluetooth(UnitList[index].Nazev);
  WaitUnitReady(index);
}

DirectUnit TGatel2015Form::ReachUnit(int index) {
  ReconnectBluetooth(index);
  return DirectUnit(index);
}

void TGatel2015Form::AutoEndConfiguration(int index) {
  // Sends only when the editor services exist and ask for it. The bus waits for an answer, the
  // direct link sends without one, and other connections send nothing.
  if (!CurrentEditorServices() || !CurrentEditorServices()->AutoEndConfiguration()) return;
  const std::int32_t id = UnitList[index].ID;
  if (ConnectionMode == cmConfigurator) {
    SendBusCommand(id, kBusCmdAccess, kLeaveConfigParameter);
  } else if (DirectLink(index)) {
    SendCommandNoAnswer(id, kBusCmdAccess, kLeaveConfigParameter);
  }
}

void TGatel2015Form::RefreshCaption(int index) {
  const TSeznamZarizeni& entry = UnitList[index];
  // An entry with ID 12 and Popis "Vchod" gives "Jednotka Gatel v.2: 12 Vchod".
  setWindowTitle(Q(kCaptionPrefix2015 + std::to_string(entry.ID) + " " + entry.Popis));
}

void TGatel2015Form::ShowUnitData(int index) {
  if (index < 0 || index >= static_cast<int>(UnitList.size())) return;
  const TSeznamZarizeni& entry = UnitList[index];
  ShowConfiguration(index);
  ShowCardList(index);
  ShowRecordList(index);
  // An entry whose table is not known yet enciphers with the built-in table.
  CurrentCodeTable = EntryCipherTable(entry.CodeTable);
  // A Kapacita of 1000 shows as "Maximum:1000", with no space after the colon.
  ui->MaxKaret->setText(Q("Maximum:" + std::to_string(entry.Kapacita)));
  RefreshCaption(index);
}

void TGatel2015Form::SetPrivateConfiguration(const TKonfigurace& konfigurace) {
  // The bus write's commit reads DevID from this copy.
  Konfigurace = konfigurace;
}

void TGatel2015Form::SetPouzitCtecku(int value) {
  ui->PouzitCteckuEdit->setValue(value);
}

