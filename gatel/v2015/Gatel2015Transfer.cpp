// Reading and writing a Gatel 2015 unit's configuration block: through the
// configurator on the bus, and directly over USB or Bluetooth.
#include <QCheckBox>
#include <algorithm>
#include <array>

#include "editing/EditorServices.h"
#include "editing/Login.h"
#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "comm/Configurator.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/SuperMode.h"
#include "comm/UnitMemory.h"
#include "data/Gatel2015Block.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

namespace {

// The level both read paths and both write paths ask the login for; a lower level ends the
// operation with a permission message.
constexpr std::int32_t kConfigLevel = 5;
// The bus login keeps its level in the low four bits of AccessStatus. A status of 0x25, for
// example, gives level 5, which passes kConfigLevel.
constexpr std::int32_t kBusLevelBits = 0x0F;
constexpr std::uint32_t kBeforeWriteMs = 300;
// The reply wait handed to WaitBusReply on each try of FetchSessionValue.
constexpr std::int32_t kChallengeAnswerMs = 150;
constexpr std::int32_t kBlockSteps = 96;  // 32-byte blocks of the enciphered write
// The chunk size of every bus read and write here, and the stride of the in-place encryption loop.
constexpr std::int32_t kBusBlock = 32;
// The part of the bus write's 256-byte window that the block does not fill is
// read back from the unit, in whole blocks.
constexpr std::int32_t kTailReadStart = kConfigAddress2015 + 192;
// Two bus blocks from offset 192, so the tail read covers window bytes 192..255.
constexpr std::int32_t kTailReadBytes = 64;
// The part of the tail the block itself already covers, skipped in the copy. With a 194-byte block
// the skip is 2, and bytes 194..255 of the tail land at the same offsets in the area.
constexpr std::int32_t kTailSkip = static_cast<std::int32_t>(kConfigBlockBytes2015) - 192;

using Buffer = std::array<std::uint8_t, kFrameBufferSize>;

void Error(const char* text) {
  platform::ShowMessage(text, platform::MsgKind::Error, platform::mbAbort);
}

// Decides both the read's cipher mode and its description check, and whether the bus write is
// encrypted.
bool Enciphered() {
  return (AccessStatus & kAccessEncipheredBit) != 0;
}

std::int32_t CipherMode() {
  return Enciphered() ? kCipherModeEnciphered : 0;
}

// False as well when there are no editor services, so FetchSessionValue then gives up on the first
// failure without asking.
bool StopOnError() {
  return CurrentEditorServices() && CurrentEditorServices()->StopOnError();
}

// A fresh session value for the enciphered write: bus command 3 answered by
// a type-4 packet whose byte 6 is 3.
bool FetchSessionValue(std::int32_t id) {
  for (;;) {
    // The buffer is zeroed on every try, so bytes left over from a failed try cannot pass the
    // checks below.
    Buffer packet{};
    // All four must hold: the send went out, a data-block reply came within the wait, it echoes
    // the challenge command, and it is long enough to hold the key bytes.
    if (SendBusCommand(id, kBusCmdChallenge, AccessStatus) &&
        WaitBusReply(kPtDataBlock, id, kChallengeAnswerMs, packet.data()) &&
        packet[kChallengeCommand] == kBusCmdChallenge &&
        packet[kPktLength] >= kChallengePacketLength) {
      // SessionKey is shared state: the bus write's EncryptBuffer calls read it right after this
      // returns.
      std::copy_n(packet.begin() + kChallengeFirst, kSessionKeySize, SessionKey.begin());
      return true;
    }
    if (!StopOnError()) return false;
    const std::string question = "Zařízení " + std::to_string(id) + " neodpovídá (4). Opakovat?";
    // Only Retry loops again; Abort or closing the box ends with false.
    if (platform::ShowMessage(question, platform::MsgKind::Confirmation,
                              platform::mbAbort | platform::mbRetry) !=
        platform::ModalResult::mrRetry) {
      return false;
    }
  }
}

// The entry's description against the deciphered block: a wrong code table
// deciphers to something else. At most the 32 bytes the block holds count.
bool DescriptionMatches(const std::string& popis, std::span<const std::uint8_t> block) {
  // An empty description compares nothing and so always matches. A 40-character one is compared on
  // its first kKPopisBytes2015 bytes only.
  const std::size_t n = std::min(popis.size(), kKPopisBytes2015);
  return std::equal(popis.begin(), popis.begin() + static_cast<std::ptrdiff_t>(n),
                    block.begin() + block2015::kKPopis,
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// Only the first kConfigBlockBytes2015 bytes are decoded, so the bus area's tail is ignored. Popis
// and Heslo of the entry are overwritten with the decoded values.
void DecodeIntoEntry(TSeznamZarizeni& entry, std::span<const std::uint8_t> bytes) {
  std::span<const std::uint8_t, kConfigBlockBytes2015> block(bytes.data(), kConfigBlockBytes2015);
  const DecodedEntry2015 decoded = DecodeConfigBlock2015(block, entry.Konfigurace);
  entry.Popis = decoded.popis;
  entry.Heslo = decoded.heslo;
}

}  // namespace

bool TGatel2015Form::ReadConfiguration(int index) {
  // Cleared first, so every early return reports failure through OperationSucceeded too.
  OperationSucceeded = false;
  if (index < 0 || index >= static_cast<int>(UnitList.size())) return false;
  // Configurator mode takes the bus whether the link is open or not; otherwise the direct link,
  // and with neither the user gets a read error.
  if (ConnectionMode == cmConfigurator) return ReadConfigurationBus(index);
  if (DirectLink(index)) return ReadConfigurationDirect(index);
  Error(kMsgDataReadFailed);
  return false;
}

bool TGatel2015Form::ReadConfigurationBus(int index) {
  for (;;) {
    // Each round of the retry loop logs in and reads again from a cleared result.
    OperationSucceeded = false;
    CurrentEditorServices()->ObtainAccess(index, kConfigLevel);
    if ((AccessStatus & kBusLevelBits) < kConfigLevel) {
      Error(kMsgNoReadPermission);
      return false;
    }
    CurrentProgress().SetText("Čtu konfiguraci");
    std::array<std::uint8_t, kConfigAreaBytes2015> area{};
    const std::int32_t id = UnitList[index].ID;
    // A short count is a failure, even when part of the area came in.
    if (ReadUnitBlocksCmd27(id, kConfigAddress2015, kConfigAreaBytes2015, kBusBlock, CipherMode(),
                            area) < kConfigAreaBytes2015) {
      Error(kMsgDataReadFailed);
      return false;
    }
    // A plain session takes the read as it comes. An enciphered one keeps it only when the
    // description deciphers correctly, so a wrong code table leads to the retry question instead
    // of a garbled entry.
    if (!Enciphered() || DescriptionMatches(UnitList[index].Popis, area)) {
      OperationSucceeded = true;
      DecodeIntoEntry(UnitList[index], area);
      return true;
    }
    if (platform::ShowMessage(kMsgConfigReadRetry, platform::MsgKind::Confirmation,
                              platform::mbYes | platform::mbNo) != platform::ModalResult::mrYes) {
      return false;
    }
  }
}

// Uses the window's own direct login and kAccessLevelMask rather than the bus nibble. It reads
// only the block, with no description check and no retry.
bool TGatel2015Form::ReadConfigurationDirect(int index) {
  ObtainAccess(index, kConfigLevel);
  if ((AccessStatus & kAccessLevelMask) < kConfigLevel) {
    Error(kMsgNoReadPermission);
    return false;
  }
  CurrentProgress().SetText("Čtu konfiguraci");
  ConfigBlock2015 block{};
  if (ReadUnitMemory(UnitList[index].ID, kConfigAddress2015, kConfigBlockBytes2015, block) <
      static_cast<std::int32_t>(kConfigBlockBytes2015)) {
    Error(kMsgConfigReadFailed);
    return false;
  }
  OperationSucceeded = true;
  DecodeIntoEntry(UnitList[index], block);
  return true;
}

bool TGatel2015Form::WriteConfiguration(int index) {
  OperationSucceeded = false;
  if (index < 0 || index >= static_cast<int>(UnitList.size())) return false;
  // Unlike the read, the bus write needs the link open. With neither route it returns false
  // without a message.
  if (ConnectionMode == cmConfigurator && IsLinkOpen()) return WriteConfigurationBus(index);
  if (DirectLink(index)) return WriteConfigurationDirect(index);
  return false;
}

bool TGatel2015Form::WriteConfigurationBus(int index) {
  CurrentEditorServices()->ObtainAccess(index, kConfigLevel);
  if ((AccessStatus & kBusLevelBits) < kConfigLevel) {
    platform::ShowMessage(kMsgNotEnoughPermission, platform::MsgKind::None, platform::mbOK);
    return false;
  }
  const std::int32_t id = UnitList[index].ID;

  // Bytes 194..255 of the window are the unit's own; a unit that does not
  // give them gets zeros there.
  std::array<std::uint8_t, kConfigAreaBytes2015> area{};
  std::array<std::uint8_t, kTailReadBytes> tail{};
  // A failed tail read is not an error; the write goes on.
  if (ReadUnitBlockCmd27(id, kTailReadStart, kTailReadBytes, kBusBlock, CipherMode(), tail) ==
      kTailReadBytes) {
    std::copy(tail.begin() + kTailSkip, tail.end(), area.begin() + kConfigBlockBytes2015);
  }

  platform::Sleep(kBeforeWriteMs);
  // Nothing is encoded or sent when this first command fails, which is error (1).
  if (!SendCmd39(id, 0)) {
    Error(kMsgConfigWriteFailed1);
    return false;
  }
  // Encoding comes after the tail copy, which only touched bytes from kConfigBlockBytes2015 on.
  EncodeConfiguration(area.data());
  CurrentProgress().SetText("Zapisuji konfiguraci");
  platform::ProcessMessages();
  if (Enciphered()) {
    // A failed or abandoned challenge ends the write before any configuration data has gone out.
    if (!FetchSessionValue(id)) return false;
    // Each 32-byte block is encrypted in place with the session key; a 256-byte area takes eight
    // calls.
    for (std::int32_t at = 0; at < kConfigAreaBytes2015; at += kBusBlock) {
      EncryptBuffer(SessionKey.data(), area.data() + at, kSessionKeySize, kBusBlock, kBlockSteps);
    }
  }
  if (SendCmd40Data(id, kConfigAreaBytes2015, kConfigAddress2015, kBusBlock, area) <
      kConfigAreaBytes2015) {
    Error(kMsgConfigWriteFailed2);
    return false;
  }
  // The unit answers the commit from the address the new block gives it.
  if (!CommitUnitPage(kPcBusAddress, id, Konfigurace.DevID, 0)) {
    Error(kMsgConfigWriteFailed3);
    return false;
  }
  // Success is reported only after the commit.
  OperationSucceeded = true;
  return true;
}

bool TGatel2015Form::WriteConfigurationDirect(int index) {
  SuperModeLogin(index);  // the write goes on whatever it brings
  const std::int32_t id = UnitList[index].ID;
  CurrentProgress().SetText("Čtu stará data");
  platform::ProcessMessages();
  std::array<std::uint8_t, kConfigImageBytes2015> image{};
  // A short read stops before anything is written, as error (1).
  if (ReadUnitMemory(id, kCodeTableAddress2015, kConfigImageBytes2015, image) <
      kConfigImageBytes2015) {
    Error(kMsgConfigWriteFailed1);
    return false;
  }
  // The block is encoded at offset kConfigAddress2015 within the image read above. The rest of the
  // image is written back as read.
  EncodeConfiguration(image.data() + kConfigAddress2015);
  CurrentProgress().SetText("Zapisuji konfiguraci");
  platform::ProcessMessages();
  if (WriteUnitMemory(id, kConfigImageBytes2015, kCodeTableAddress2015, 0, kConfigImageBytes2015,
                      image) < kConfigImageBytes2015) {
    Error(kMsgConfigWriteFailed2);
    return false;
  }
  OperationSucceeded = true;
  return true;
}
