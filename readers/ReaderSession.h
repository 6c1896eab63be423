// The login state of a reader editor and the memory session that runs under
// it: the login of the readers and the Halvo unit in the order every editor
// keeps, and the reading and writing of a kind's EEPROM and FLASH images,
// block by block enciphered in an enciphered session.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "comm/CipherUnit.h"
#include "comm/UnitMemory.h"
#include "data/ReaderImage.h"

class QWidget;

inline constexpr char kMsgReadingConfiguration[] = "Čtu konfiguraci";
inline constexpr char kMsgReadingCodeTable[] = "Čtu šifrovací tabulku";
inline constexpr char kMsgWritingEeprom[] = "Zapisuji EEPROM";
inline constexpr char kMsgWritingFlash[] = "Zapisuji FLASH";
// The step texts of the editors that read and write their images in one step.
inline constexpr char kMsgReadingData[] = "Čtu data";
inline constexpr char kMsgWritingUnit[] = "Zapisuji zařízení";
inline constexpr char kMsgEepromReadFailed[] = "Chyba při načítání dat z EEPROM";
inline constexpr char kMsgEepromDecipherFailed[] = "Chyba při dešifrování dat z EEPROM";
inline constexpr char kMsgCodeTableReadFailed[] = "Chyba při načítání šifrovací tabulky";
inline constexpr char kMsgFlashReadFailed[] = "Chyba při načítání dat z FLASH";
inline constexpr char kMsgFlashDecipherFailed[] = "Chyba při dešifrování dat z FLASH";
inline constexpr char kMsgEepromWriteFailed[] = "Chyba při zápisu do EEPROM na adrese ";
inline constexpr char kMsgFlashWriteFailed[] = "Chyba při zápisu do FLASH na adrese ";
inline constexpr char kMsgAccessFailed[] = "Chyba přístupu";

// What a memory session does with the progress window and the caller's
// window, chosen apart: the main window's runs read without step texts, and
// a kind may name its steps in its own words. An empty text leaves the
// caption as it is.
struct SessionProgress {
  const char* reading = kMsgReadingConfiguration;
  const char* readingCodeTable = kMsgReadingCodeTable;
  const char* writingEeprom = kMsgWritingEeprom;
  const char* writingFlash = kMsgWritingFlash;
  // What a failed FLASH read is called: the readers' FLASH image is their
  // code table.
  const char* flashReadFailed = kMsgCodeTableReadFailed;
  // A failure first enables the caller's window and hides the progress window.
  bool giveBack = true;

  // No step texts at all.
  static SessionProgress Silent(bool giveBack);
};

class ReaderSession {
 public:
  // One login attempt: 0 refused or failed, else the level granted.
  using LoginAttempt = std::function<std::int32_t(std::int32_t id, const std::string& password)>;

  ReaderSession();
  // Kinds whose login answers something else than the shared reader login.
  explicit ReaderSession(LoginAttempt attempt);

  // 0 refused, 1 plain session, 2 enciphered session.
  std::int32_t LoginLevel = 0;
  // The password and challenge of the last accepted login.
  std::string LoginPassword;
  SessionKeyArray LoginSessionKey{};

  // One attempt with the shared reader login; the level, which it also
  // keeps. With `showErrors` a failure enables `window`, hides the progress
  // window and says why.
  std::int32_t RequestAccess(std::int32_t id, const std::string& password, bool showErrors,
                             QWidget* window);

  // Silent attempts with `callerPassword` (when given), LoginPassword and
  // AccessPassword, then the login dialog for as long as the user confirms
  // it. True once one was accepted. A code table loaded in the dialog becomes
  // entry `entryIndex`'s once a password is accepted; none loaded, the entry
  // keeps its own (an empty one stays empty).
  bool ObtainAccess(std::int32_t id, const std::optional<std::string>& callerPassword = {},
                    std::int32_t entryIndex = -1);

  // Both images of the unit at `id` under the login in force: the EEPROM from
  // address 0 by command 4, the FLASH from 0 by command 15, in the kind's
  // blocks, each deciphered and checked in an enciphered session. False
  // after a failure or Stop, which it reports itself (see SessionProgress);
  // `image` is then empty.
  bool ReadDeviceMemory(std::int32_t id, const SessionProgress& progress, QWidget* window,
                        const ReaderImageSizes& sizes, TDevMemory& image);

  // Writes a packed image to the unit answering at `oldId`, which takes
  // `newId` (EEPROM byte 0) with the first block; the rest goes to `newId`,
  // after a new login with LoginPassword when the kind asks for one. The
  // FLASH image goes whole, at least `sizes.flash` bytes of it, followed by
  // the empty closing block (see ReaderImageTransfer); a length of 224 past
  // a multiple of 256 gets none, as the Bluetooth reader's firmware takes the
  // write as closed there. `moved` (when given) tells whether the first
  // block was taken, i.e. whether the unit now answers at `newId`.
  bool WriteDeviceMemory(std::int32_t oldId, std::int32_t newId, const SessionProgress& progress,
                         QWidget* window, const ReaderImageSizes& sizes, TDevMemory image,
                         bool* moved = nullptr);

 private:
  // One attempt of the kind's login; the level, which it also keeps.
  std::int32_t Attempt(std::int32_t id, const std::string& password);
  bool Fail(const std::string& text, const SessionProgress& progress, QWidget* window,
            TDevMemory& image);
  LoginAttempt attempt_;
};

// Enciphers or deciphers each 32-byte block of `bytes` by itself with the
// session key and the current code table.
void CipherImageBlocks(std::vector<std::uint8_t>& bytes, bool encipher);
