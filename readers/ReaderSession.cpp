/*
 * Holds a reader editor's login state and moves a kind's memory images through it. RequestAccess,
 * ObtainAccess and Attempt set LoginLevel, LoginPassword and LoginSessionKey. ReadDeviceMemory and
 * WriteDeviceMemory then read LoginLevel to decide whether each 32-byte block is ciphered with the
 * global SessionKey and current code table. A login must therefore come before any transfer. Every
 * failure goes through Fail, which empties the image, optionally gives the window back and shows
 * an Abort box.
 */
#include "readers/ReaderSession.h"

#include <QDialog>
#include <QWidget>
#include <algorithm>

#include "editing/Login.h"
#include "data/UnitList.h"
#include "dialogs/VlastnostiUnit.h"
#include "comm/BusCommands.h"
#include "comm/Progress.h"
#include "comm/ReaderLogin.h"
#include "platform/Dialogs.h"

namespace {

// A FLASH image this far past a multiple of 256 bytes is written without
// the closing block.
constexpr std::int32_t kUnclosedFlashTail = 224;
constexpr std::int32_t kFlashPage = 256;

// A null or empty text keeps the current caption, which is how Silent progress runs without step
// texts.
void Caption(const char* text) {
  if (text && *text) CurrentProgress().SetText(text);
}

// The default attempt: no error boxes and no window. The accepted password and key it gets back
// are dropped; Attempt records them itself.
std::int32_t SharedLogin(std::int32_t id, const std::string& password) {
  std::string accepted;
  SessionKeyArray key{};
  return RequestReaderAccess(id, password, false, nullptr, accepted, key);
}

}  // namespace

// Only whole blocks are ciphered, each on its own. With 70 bytes, the blocks at 0 and 32 change
// and bytes 64 to 69 stay as they are.
void CipherImageBlocks(std::vector<std::uint8_t>& bytes, bool encipher) {
  for (std::size_t at = 0; at + kReaderImageBlock <= bytes.size(); at += kReaderImageBlock) {
    if (encipher) {
      EncryptBuffer(SessionKey.data(), bytes.data() + at, kSessionKeySize, kReaderImageBlock,
                    kBlock32Steps);
    } else {
      DecryptBuffer(SessionKey.data(), bytes.data() + at, kSessionKeySize, kReaderImageBlock,
                    kBlock32Steps);
    }
  }
}

SessionProgress SessionProgress::Silent(bool giveBack) {
  // Only the four step texts are set; flashReadFailed keeps its default message.
  SessionProgress silent{"", "", "", ""};
  silent.giveBack = giveBack;
  return silent;
}

ReaderSession::ReaderSession() : attempt_(SharedLogin) {}

ReaderSession::ReaderSession(LoginAttempt attempt) : attempt_(std::move(attempt)) {}

// Unlike Attempt, the level is stored as returned, without clamping. The password kept is the one
// the login accepted, not necessarily `password`.
std::int32_t ReaderSession::RequestAccess(std::int32_t id, const std::string& password,
                                          bool showErrors, QWidget* window) {
  std::string accepted;
  SessionKeyArray key{};
  LoginLevel = RequestReaderAccess(id, password, showErrors, window, accepted, key);
  if (LoginLevel > 0) {
    LoginPassword = accepted;
    LoginSessionKey = key;
  }
  return LoginLevel;
}

std::int32_t ReaderSession::Attempt(std::int32_t id, const std::string& password) {
  // A negative result counts as refused (0). On success the key copied is the global SessionKey as
  // the attempt left it.
  LoginLevel = std::max(attempt_(id, password), 0);
  if (LoginLevel > 0) {
    LoginPassword = password;
    LoginSessionKey = SessionKey;
  }
  return LoginLevel;
}

bool ReaderSession::ObtainAccess(std::int32_t id, const std::optional<std::string>& callerPassword,
                                 std::int32_t entryIndex) {
  const auto tryPassword = [&](const std::string& password) { return Attempt(id, password) > 0; };
  if (callerPassword && tryPassword(*callerPassword)) return true;
  // No session yet, or the same password again: nothing to try.
  const bool loginTried = LoginPassword.empty() || (callerPassword && *callerPassword == LoginPassword);
  if (!loginTried && tryPassword(LoginPassword)) return true;
  LoginCodeTable table(entryIndex);
  for (;;) {
    // AccessPassword is tried once before any dialog and again after each confirmed dialog.
    // Cancelling returns false without Granted, so nothing loaded in the dialog reaches the entry.
    if (tryPassword(AccessPassword)) break;
    if (!table.AskDialog(true)) return false;
    if (tryPassword(AccessPassword)) break;
  }
  table.Granted();
  return true;
}

bool ReaderSession::Fail(const std::string& text, const SessionProgress& progress, QWidget* window,
                         TDevMemory& image) {
  // Both images are emptied, so a caller never keeps a half-read or half-written image.
  image.EEPROM.clear();
  image.FLASH.clear();
  if (progress.giveBack) {
    if (window) window->setEnabled(true);
    CurrentProgress().Hide();
  }
  platform::ShowMessage(text, platform::MsgKind::Error, platform::mbAbort);
  return false;
}

bool ReaderSession::ReadDeviceMemory(std::int32_t id, const SessionProgress& progress,
                                     QWidget* window, const ReaderImageSizes& sizes,
                                     TDevMemory& image) {
  const bool enciphered = LoginLevel == kReaderEncipheredLevel;
  // An enciphered session reads the longer enciphered EEPROM length; the plain one reads
  // sizes.eeprom.
  image.EEPROM.assign(static_cast<std::size_t>(enciphered ? sizes.eepromEnciphered : sizes.eeprom),
                      0);
  image.FLASH.assign(static_cast<std::size_t>(sizes.flash), 0);
  Caption(progress.reading);
  const ReaderImageTransfer& blocks = sizes.transfer;
  const auto eepromLength = static_cast<std::int32_t>(image.EEPROM.size());
  // Fewer bytes than asked for counts as a failed read.
  if (ReadUnitMemoryCmd4(id, 0, eepromLength, blocks.eepromBlock, image.EEPROM) < eepromLength) {
    return Fail(kMsgEepromReadFailed, progress, window, image);
  }
  if (enciphered) {
    CipherImageBlocks(image.EEPROM, false);
    // EEPROM byte 0 holds the bus address (WriteDeviceMemory sets it), so a wrong key or table
    // shows up as a mismatch here.
    if (image.EEPROM[0] != static_cast<std::uint8_t>(id)) {
      return Fail(kMsgEepromDecipherFailed, progress, window, image);
    }
  }
  Caption(progress.readingCodeTable);
  // Stop is checked after the FLASH read and is reported as that read's failure.
  if (!ReadUnitBlocksCmd15(kPcBusAddress, id, sizes.flash, 0, blocks.flashReadBlock, image.FLASH) ||
      ProgressCancelled()) {
    return Fail(progress.flashReadFailed, progress, window, image);
  }
  if (enciphered) {
    CipherImageBlocks(image.FLASH, false);
    // The deciphered FLASH must begin with CurrentCodeTable; otherwise the session's table or key
    // does not match the unit's.
    if (!std::equal(CurrentCodeTable.begin(), CurrentCodeTable.end(), image.FLASH.begin())) {
      return Fail(kMsgFlashDecipherFailed, progress, window, image);
    }
  }
  return true;
}

// `image` is taken by value, so resizing and enciphering here never change the caller's copy.
bool ReaderSession::WriteDeviceMemory(std::int32_t oldId, std::int32_t newId,
                                      const SessionProgress& progress, QWidget* window,
                                      const ReaderImageSizes& sizes, TDevMemory image,
                                      bool* moved) {
  if (moved) *moved = false;
  const ReaderImageTransfer& blocks = sizes.transfer;
  Caption(progress.writingEeprom);
  // EEPROM is cut or padded to the plain size, while FLASH is only ever grown, so a longer FLASH
  // image is written whole.
  image.EEPROM.resize(static_cast<std::size_t>(sizes.eeprom), 0);
  if (image.FLASH.size() < static_cast<std::size_t>(sizes.flash)) {
    image.FLASH.resize(static_cast<std::size_t>(sizes.flash), 0);
  }
  image.EEPROM[0] = static_cast<std::uint8_t>(newId);

  // The first block goes alone to oldId and carries the new address. From then on the unit answers
  // at newId, so `moved` is set before the new login. That login may change LoginLevel, which
  // decides the length and ciphering of the rest.
  if (blocks.loginAtNewAddress) {
    std::vector<std::uint8_t> first(image.EEPROM.begin(),
                                    image.EEPROM.begin() + blocks.eepromBlock);
    if (LoginLevel == kReaderEncipheredLevel) CipherImageBlocks(first, true);
    const std::int32_t written =
        WriteUnitMemoryCmd3(oldId, 0, blocks.eepromBlock, blocks.eepromBlock, first);
    if (written != blocks.eepromBlock) {
      return Fail(kMsgEepromWriteFailed + std::to_string(written), progress, window, image);
    }
    if (moved) *moved = true;
    if (Attempt(newId, LoginPassword) == 0) {
      return Fail(kMsgAccessFailed, progress, window, image);
    }
    std::int32_t length = sizes.eeprom;
    if (LoginLevel == kReaderEncipheredLevel) {
      length = sizes.eepromEnciphered;
      // Padding with kImageFiller to the enciphered length comes before ciphering. Because blocks
      // are ciphered separately, the rest sent matches what enciphering it alone would give.
      image.EEPROM.resize(static_cast<std::size_t>(length), kImageFiller);
      CipherImageBlocks(image.EEPROM, true);
    }
    const std::span<const std::uint8_t> rest(image.EEPROM.begin() + blocks.eepromBlock,
                                             image.EEPROM.end());
    // The count includes the first block, so the failure message carries the byte where writing
    // stopped. Example: a 32-byte first block and 40 bytes of the rest taken give 72.
    const std::int32_t total = blocks.eepromBlock + WriteUnitMemoryCmd3(newId, blocks.eepromBlock,
                                                                        length - blocks.eepromBlock,
                                                                        blocks.eepromBlock, rest);
    if (total != length) {
      return Fail(kMsgEepromWriteFailed + std::to_string(total), progress, window, image);
    }
  } else {
    const std::int32_t written =
        WriteUnitMemoryCmd3(oldId, 0, sizes.eeprom, blocks.eepromBlock, image.EEPROM);
    // Any byte taken counts as moved, since byte 0, the new address, goes first.
    if (moved) *moved = written > 0;
    if (written != sizes.eeprom) {
      return Fail(kMsgEepromWriteFailed + std::to_string(written), progress, window, image);
    }
  }

  Caption(progress.writingFlash);
  if (LoginLevel == kReaderEncipheredLevel) CipherImageBlocks(image.FLASH, true);
  const auto flash = static_cast<std::int32_t>(image.FLASH.size());
  std::int32_t count = WriteUnitBlocks(newId, flash, 0, 0, flash, blocks.flashWriteBlock,
                                       blocks.flashAnswer, image.FLASH);
  // The closing block is sent only after the whole FLASH was taken and the length is not 224 past
  // a page. 480 bytes (480 % 256 = 224) get none; 512 bytes get one. A failed closing write lowers
  // count to flash - 1 so that the failure is reported.
  if (count == flash && flash % kFlashPage != kUnclosedFlashTail &&
      !WriteUnitBlock(kPcBusAddress, newId, newId, blocks.flashAnswer,
                      blocks.closeAtStart ? 0 : flash - 1)) {
    count = flash - 1;
  }
  if (count != flash) {
    return Fail(kMsgFlashWriteFailed + std::to_string(count), progress, window, image);
  }
  if (blocks.resetAfterWrite) ResetUnit(newId);
  return true;
}
