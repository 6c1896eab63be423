// What the main window does with the entries of the two Gatel kinds.
#include "gatel/shared/GatelKinds.h"

#include "editing/EditorServices.h"
#include "editing/Login.h"
#include "editing/WindowPlacement.h"
#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/SuperMode.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "gatel/v1/GatelUnit.h"
#include "kinds/KindSteps.h"
#include "kinds/UnitKind.h"
#include "platform/Dialogs.h"

namespace {

using platform::MsgKind;

constexpr std::int32_t kRecordBytes = 32;

// The read run's read of a Gatel unit of either kind.
void ReadFromList(std::int32_t index) {
  if (!CurrentEditorServices()) return;
  const RunStop stop;
  EditorServices& services = *CurrentEditorServices();
  const std::int32_t id = UnitList[index].ID;
  const std::int32_t typ = UnitList[index].Typ;
  std::int32_t day = 0, month = 0, year = 0;
  if (ReadUnitVersion(id, day, month, year) != brOK) {
    platform::ShowMessage(
        "Selhalo zjištění verze. Nemohu zjistit, je-li zařízení podporováno, předpokládám "
        "že ano.",
        MsgKind::Warning, platform::mbOK, "Chyba");
  } else {
    WarnIfFirmwareIncompatible(
        "Nekompatibilní verze firmware zařízení č." + std::to_string(id) + "!", day, month, year);
  }
  UnitList[index].Kapacita = services.ReadUnitMemorySize(index) / kRecordBytes;
  SuperModeLogin(index);  // nothing without the key file
  if (services.ReadParts().records && !stop.Pressed()) services.ReadUnitRecords(index);
  if (services.ReadParts().cards && !stop.Pressed()) services.ReadUnitCards(index);
  if (services.ReadParts().configuration && !stop.Pressed()) {
    services.ReadUnitConfiguration(index);
    // An entry whose table is not known yet keeps it empty, so that the
    // unit's own table is read below; the table the read enciphered with
    // (the default one) is no knowledge of the unit's.
    if (OperationSucceeded && typ == dtGatel2015 && Gatel2015Form) {
      Gatel2015Form->SetPrivateConfiguration(UnitList[index].Konfigurace);
    }
    const CodeTableArray empty{};
    if (UnitList[index].CodeTable == empty && !stop.Pressed()) services.ReadUnitCodeTable(index);
  }
  if (services.AutoEndConfiguration()) SendBusCommand(id, kBusCmdAccess, 0);
}

// A 2015 unit is written from the editor's private configuration: it gets the
// entry's own first. False (nothing to write, which counts as done) for an
// entry whose configuration was never read or set.
bool Prepare2015Configuration(std::int32_t index) {
  if (UnitList[index].Konfigurace.DevID == 0) {
    OperationSucceeded = true;
    return false;
  }
  Gatel2015Form->SetPrivateConfiguration(UnitList[index].Konfigurace);
  return true;
}

// The editor's routine for UnitList[index], when the editor exists.
template <auto& Window, auto Routine>
void InEditor(std::int32_t index) {
  if (Window) (Window->*Routine)(index);
}

}  // namespace

const UnitKind& GatelKind() {
  static const UnitKind kind{
      .typ = dtGatel,
      .editor = EditorWindow<GatelForm>,
      .show =
          [](std::int32_t index) {
            if (!GatelForm) return;
            GatelForm->ShowUnitData(index);
            ShowActive(GatelForm);
          },
      .addressChanged =
          [](std::int32_t index) {
            if (GatelForm) GatelForm->ShowUnitData(index);
          },
      .read = ReadFromList,
      .write =
          [](std::int32_t index) {
            if (GatelForm) GatelForm->WriteConfiguration(index);
          },
      .writeCards =
          [](std::int32_t index) {
            if (GatelForm) GatelForm->WriteCards(index);
          },
      .endConfiguration = EndAccessOnBus,
      .readRecords = InEditor<GatelForm, &TGatelForm::ReadRecords>,
      .readCards = InEditor<GatelForm, &TGatelForm::ReadCards>,
      .readConfiguration = InEditor<GatelForm, &TGatelForm::ReadConfiguration>,
      .readCodeTable = InEditor<GatelForm, &TGatelForm::ReadCodeTable>,
      .directLogin =
          [] {
            if (GatelForm) GatelForm->SuperModeLogin();
          },
      .endDirectConfiguration =
          [] {
            if (GatelForm) GatelForm->EndConfiguration();
          },
  };
  return kind;
}

const UnitKind& Gatel2015Kind() {
  static const UnitKind kind{
      .typ = dtGatel2015,
      .editor = EditorWindow<Gatel2015Form>,
      .show =
          [](std::int32_t index) {
            if (!Gatel2015Form) return;
            const TSeznamZarizeni& entry = UnitList[index];
            Gatel2015Form->ShowUnitData(index);
            Gatel2015Form->SetPouzitCtecku(entry.Konfigurace.DevID);
            ShowActive(Gatel2015Form);
            if (ConnectionMode == cmBluetooth) ConnectBluetooth(entry.Nazev);
          },
      .addressChanged =
          [](std::int32_t index) {
            if (Gatel2015Form) Gatel2015Form->ShowUnitData(index);
          },
      .read = ReadFromList,
      .write =
          [](std::int32_t index) {
            if (Gatel2015Form && Prepare2015Configuration(index)) {
              Gatel2015Form->WriteConfiguration(index);
            }
          },
      .writeCards =
          [](std::int32_t index) {
            if (Gatel2015Form) Gatel2015Form->WriteCards(index);
          },
      .endConfiguration = EndAccessOnBus,
      .readRecords = InEditor<Gatel2015Form, &TGatel2015Form::ReadRecords>,
      .readCards = InEditor<Gatel2015Form, &TGatel2015Form::ReadCards>,
      .readConfiguration = InEditor<Gatel2015Form, &TGatel2015Form::ReadConfiguration>,
      .readCodeTable = InEditor<Gatel2015Form, &TGatel2015Form::ReadCodeTable>,
      .keepConfiguration =
          [](std::int32_t index) {
            if (Gatel2015Form) Gatel2015Form->SetPrivateConfiguration(UnitList[index].Konfigurace);
          },
      .endDirectConfiguration =
          [] {
            if (Gatel2015Form) Gatel2015Form->ZapomenoutBtnClick();
          },
  };
  return kind;
}
