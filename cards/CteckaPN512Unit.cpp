#include "cards/CteckaPN512Unit.h"

#include <algorithm>

#include "app/Login.h"
#include "app/UnitList.h"
#include "app/WindowPlacement.h"
#include "comm/CipherUnit.h"
#include "comm/Progress.h"
#include "comm/UnitMemory.h"
#include "kinds/KindSteps.h"
#include "kinds/UnitKind.h"
#include "platform/Dialogs.h"
#include "readers/ReaderKit.h"
#include "ui_CteckaPN512Unit.h"

TCteckaPN512Form* CteckaPN512Form = nullptr;

namespace {

constexpr std::int32_t kFlashBytes = 480;
constexpr std::int32_t kFlashBlock = 32;
constexpr std::int32_t kCipherBlocks = 15;
constexpr std::int32_t kPcAddress = 255;

constexpr char kMsgNotWritten[] = "Není naprogramováno, dodělat!";

}  // namespace

TCteckaPN512Form::TCteckaPN512Form(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TCteckaPN512Form>()) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);
}

TCteckaPN512Form::~TCteckaPN512Form() {
  if (CteckaPN512Form == this) CteckaPN512Form = nullptr;
}

// Filled by the editor's own work; until then the window shows nothing.
void TCteckaPN512Form::ShowRecord(const TCteckaPN512& /*record*/) {}

// Filled by the editor's own work; until then the window has no IDEdit.
void TCteckaPN512Form::SetUnitId(int /*id*/) {}

// Filled by the editor's own work; until then the unit is not read.
int TCteckaPN512Form::RequestAccess(int /*id*/, const std::string& /*password*/,
                                    bool /*showErrors*/) {
  return 0;
}

void TCteckaPN512Form::ReadFromList(int index) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  const std::int32_t id = entry.ID;
  LoginCodeTable table(index);
  table.Load();
  TCteckaPN512 record = NewCteckaPN512();
  record.Popis = entry.Popis;
  std::vector<std::uint8_t> flash(kFlashBytes, 0);
  int access = 0;
  do {
    access = CteckaPN512Form ? CteckaPN512Form->RequestAccess(id, AccessPassword, false) : 0;
    if (CteckaPN512Form) CteckaPN512Form->LoginLevel = access;
    if (access == 0 && !table.AskDialog(true)) access = -1;
  } while (access == 0);
  bool read = false;
  if (access > 0) {
    entry.Heslo = record.Heslo = AccessPassword;
    record.CodeTable = CurrentCodeTable;
    table.Granted();
    std::string password = AccessPassword;
    if (!StartConfigWithPassword(id, password)) {
      ShowReadError("Chyba při inicializaci, data nebudou načtena");
    } else {
      entry.Heslo = record.Heslo = password;
      CurrentProgress().SetText("Čtu FLASH");
      read = ReadUnitBlocksCmd15(kPcAddress, id, kFlashBytes, 0, kFlashBlock, flash);
      if (!read) {
        ShowReadError("Chyba při načítání dat z FLASH, data nebudou načtena");
        std::fill(flash.begin(), flash.end(), 0);
      } else if (access == 2) {
        for (std::int32_t block = 0; block < kCipherBlocks; ++block) {
          DecryptBuffer(SessionKey.data(), flash.data() + block * kFlashBlock, kSessionKeySize,
                        kFlashBlock, kBlock32Steps);
        }
        if (!std::equal(CurrentCodeTable.begin(), CurrentCodeTable.end(), flash.begin())) {
          ShowReadError("Chyba při dešifrování dat z FLASH");
          std::fill(flash.begin(), flash.end(), 0);
          read = false;
        }
      }
    }
  }
  if (!read) return;  // the entry keeps its record
  UnpackImage(record, flash);
  TakeReaderIdentity(entry, record);
  entry.DataZarizeni = std::move(record);
}

// Filled by the editor's own work; until then the record keeps what it holds.
void TCteckaPN512Form::UnpackImage(TCteckaPN512& /*record*/,
                                   const std::vector<std::uint8_t>& /*image*/) {}

const UnitKind& CteckaPN512Kind() {
  static const UnitKind kind{
      .typ = dtCteckaPN512,
      .record = FindDeviceKind(dtCteckaPN512),
      .editor = EditorWindow<CteckaPN512Form>,
      .show = ShowReaderEditor<CteckaPN512Form, TCteckaPN512>,
      .addressChanged = ShowReaderUnitId<CteckaPN512Form>,
      .read = TCteckaPN512Form::ReadFromList,
      .write =
          [](std::int32_t) {
            // The write run does not write PN512 readers; the entry counts as done.
            platform::ShowMessage(kMsgNotWritten, platform::MsgKind::None, platform::mbOK);
            OperationSucceeded = true;
          },
      .endConfiguration = EndAccessOnBus,
  };
  return kind;
}
