// The boot loaders of the first-generation Gatel unit, the Gatel 2015 unit and
// the Vorlen configurator as FTDI endpoints: woken by the device's own entry
// command and the entry text, they answer the type query (and on the 2015 the
// memory information), take pages and EEPROM bytes into their memory and keep
// every page, so that a test can compare what arrived with the HEX file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimFtdiDriver.h"

namespace sim {

class SimBootLoader : public SimEndpoint {
 public:
  enum class Kind { Gatel, Gatel2015, Configurator };
  // Application: running its firmware, waiting for the entry command.
  // Woken: the entry command came, waiting for the entry text.
  // BootLoader: taking boot-loader commands until told to leave.
  enum class State { Application, Woken, BootLoader };

  struct Page {
    std::uint32_t address;  // as the boot loader counts (2015: words)
    std::uint32_t offset;   // byte offset in the HEX image
    std::vector<std::uint8_t> bytes;
  };

  static constexpr std::uint32_t kAnswerDelayMs = 1;
  static constexpr std::uint32_t kDefaultEraseMs = 400;
  static constexpr std::uint32_t kEepromSize = 256;
  // The 2015 boot loader's default memory information: its own code keeps
  // the words below 0x800; the last word is the last of a 0x2B000-byte image.
  static constexpr std::uint32_t kDefaultFirstWord = 0x800;
  static constexpr std::uint32_t kDefaultLastWord = 0x157FF;

  // `model` 1 or 2 for the configurator, ignored otherwise.
  SimBootLoader(Kind kind, std::uint32_t flashSize, int model = 2);

  static std::shared_ptr<SimBootLoader> Gatel(std::uint32_t flashSize = 0x20000);
  static std::shared_ptr<SimBootLoader> Gatel2015(std::uint32_t flashSize = 0x2B000);
  static std::shared_ptr<SimBootLoader> Configurator(int model);

  Kind GetKind() const { return kind_; }
  // The USB description the device is listed with.
  const std::string& Description() const { return description_; }
  std::uint32_t PageSize() const { return pageSize_; }

  // --- set-up and faults ---
  // The answer to the entry text: kBootReady (default), kBootAbsent for a
  // device without boot loader, any other byte, or nullopt for none.
  void SetReadyAnswer(std::optional<std::uint8_t> answer) { readyAnswer_ = answer; }
  // The type text reported (a wrong one for a device of another kind).
  void SetTypeText(std::string text) { typeText_ = std::move(text); }
  void SetMemoryInfo(std::uint16_t blockSize, std::uint32_t firstWord, std::uint32_t lastWord);
  void SetEraseMs(std::uint32_t ms) { eraseMs_ = ms; }
  // The `nth` command `code` (counted from 0) is not carried out and is
  // answered with `answer`: a refused page, EEPROM byte or erase.
  void AnswerWrongly(std::uint8_t code, std::size_t nth, std::uint8_t answer);
  // From the `nth` command `code` on the boot loader hangs: it neither
  // carries out nor answers anything more.
  void FallSilentAt(std::uint8_t code, std::size_t nth = 0);

  // --- what it received ---
  State GetState() const { return state_; }
  const std::vector<Page>& Pages() const { return pages_; }
  // FLASH in the layout of the HEX image, 0xFF where nothing was written.
  const std::vector<std::uint8_t>& Flash() const { return flash_; }
  // First-generation EEPROM, 0xFF where nothing was written.
  const std::vector<std::uint8_t>& Eeprom() const { return eeprom_; }
  // Boot-loader commands received, by code, whether carried out or not.
  std::size_t Count(std::uint8_t code) const;
  // Bytes the boot loader could not take as a command.
  std::size_t Ignored() const { return ignored_; }
  bool Silent() const { return silent_; }

  void OnWrite(const std::uint8_t* data, std::size_t count) override;

 private:
  void Process();
  // Consumes `sequence` from the front of pending_: 1 when it is there, 0
  // when pending_ is only its beginning so far, -1 when it cannot be (one
  // byte is dropped).
  int Expect(const std::vector<std::uint8_t>& sequence);
  // The length of the command starting with `code`; 0 when this boot loader
  // does not know it.
  std::size_t CommandLength(std::uint8_t code) const;
  void Execute(const std::vector<std::uint8_t>& command);
  void Answer(const std::vector<std::uint8_t>& bytes, std::uint32_t delayMs = kAnswerDelayMs);
  std::uint32_t AddressToOffset(std::uint32_t address) const;

  Kind kind_;
  std::string description_;
  std::string typeText_;
  std::uint32_t pageSize_;
  std::vector<std::uint8_t> wake_;

  std::optional<std::uint8_t> readyAnswer_;
  std::uint16_t blockSize_;
  std::uint32_t firstWord_ = kDefaultFirstWord;
  std::uint32_t lastWord_ = kDefaultLastWord;
  std::uint32_t eraseMs_ = kDefaultEraseMs;
  std::map<std::pair<std::uint8_t, std::size_t>, std::uint8_t> wrongAnswers_;
  std::optional<std::pair<std::uint8_t, std::size_t>> silentAt_;

  State state_ = State::Application;
  bool silent_ = false;
  std::vector<std::uint8_t> pending_;
  std::uint32_t address_ = 0;
  std::vector<std::uint8_t> flash_;
  std::vector<std::uint8_t> eeprom_;
  std::vector<Page> pages_;
  std::map<std::uint8_t, std::size_t> counts_;
  std::size_t ignored_ = 0;
};

// A Gatel unit on USB that carries its boot loader: the unit's application
// answers until its boot-loader entry command, the boot loader from then on
// until it is told to leave. Both listen on the same device.
class SimBootableUnit : public SimEndpoint {
 public:
  SimBootableUnit(std::shared_ptr<SimEndpoint> application, std::shared_ptr<SimBootLoader> loader)
      : application_(std::move(application)), loader_(std::move(loader)) {}
  void Attach(SimPort& port) override;
  void OnWrite(const std::uint8_t* data, std::size_t count) override;
  void OnPurge(std::uint32_t mask) override;
  SimEndpoint& Application() { return *application_; }
  SimBootLoader& Loader() { return *loader_; }

 private:
  std::shared_ptr<SimEndpoint> application_;
  std::shared_ptr<SimBootLoader> loader_;
};

}  // namespace sim
