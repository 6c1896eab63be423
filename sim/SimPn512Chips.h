// The card side of the simulated PN512 reader on the bus: the data blocks
// the PC uploads (command 45), the operations it starts on the chip in the
// field (short command 44) and stops (short command 46), and the chips
// themselves: MIFARE Classic 1k and 4k, DESFire, and chips of other types.
// The reader's firmware choices are written in sim/README.md.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimBusUnit.h"
#include "sim/SimPn512CardRead.h"

namespace sim {

class SimUnit;

// A key as a chip holds it: up to 24 bytes and its type as the parameter
// block writes it (1 DES, 2 3DES, 3 3K3DES, 4 AES).
using SimKeyBytes = std::array<std::uint8_t, 24>;

struct SimDesfireApplication {
  std::uint8_t keyType = 1;
  std::uint8_t settings = 0;
  std::vector<SimKeyBytes> keys;
  std::map<std::uint8_t, std::vector<std::uint8_t>> files;
};

struct SimChip {
  enum class Kind { Mifare1k, Mifare4k, Desfire, Other };
  Kind kind = Kind::Other;
  std::uint8_t typeCode = 0;  // the card type the reader reports
  std::vector<std::uint8_t> id;
  // MIFARE: 16-byte blocks, every sector's last one its trailer.
  std::vector<std::array<std::uint8_t, 16>> blocks;
  // DESFire.
  SimKeyBytes cardKey{};
  std::uint8_t cardKeyType = 1;
  std::map<std::uint32_t, SimDesfireApplication> applications;

  // A fresh MIFARE chip: data 0, every trailer with the transport key
  // FF x 6 as key A and key B.
  static SimChip Mifare1k(std::vector<std::uint8_t> id);
  static SimChip Mifare4k(std::vector<std::uint8_t> id);
  // A DESFire chip without applications.
  static SimChip Desfire(std::vector<std::uint8_t> id, const SimKeyBytes& cardKey,
                         std::uint8_t cardKeyType);
  static SimChip Other(std::uint8_t typeCode, std::vector<std::uint8_t> id);

  // MIFARE: the sector of a block and that sector's trailer block.
  static std::size_t SectorOf(std::size_t block);
  std::size_t TrailerOf(std::size_t block) const;
};

// The result of operation 1 (the probe) from byte 5 on, as every PN512 reader
// sends it, on the bus and on USB alike: [L, 44, 1, 0, 2 or 0, type, n, ID],
// L counting from byte 6. With `sessionKey` the ID goes padded to 16 bytes
// and enciphered under it (48 steps, under CurrentCodeTable).
std::vector<std::uint8_t> ChipProbeBody(
    std::uint8_t type, const std::vector<std::uint8_t>& id,
    const std::optional<std::array<std::uint8_t, 8>>& sessionKey);

// Whether a key given to the reader opens a key the chip holds: the bytes
// the type uses compared, a DES key also in its doubled form (bytes 8-15 =
// bytes 0-7, or 8-15 zero).
bool SimKeysMatch(const SimKeyBytes& given, const SimKeyBytes& held, std::uint8_t type);

class SimPn512CardReader {
 public:
  explicit SimPn512CardReader(SimUnit& unit) : unit_(unit) {}

  // Command 45, short commands 44 and 46; none for every other packet.
  std::optional<std::vector<Packet>> OnPacket(const Packet& packet);

  // The chip laid on the reader (none: the field is empty). An operation
  // that waits for a chip runs on it now.
  void LayChip(std::optional<SimChip> chip);
  SimChip* Chip() { return chip_ ? &*chip_ : nullptr; }
  // Chips laid (or the field emptied) over time: each entry `atMs` after
  // now, in order, a chip staying in the field until the next entry. An
  // operation waiting for a chip runs on it as it comes, its result
  // `ResultDelayMs` after that.
  struct TimedChip {
    std::uint32_t atMs;
    std::optional<SimChip> chip;
  };
  void PresentChips(std::vector<TimedChip> queue);
  // Lays what has fallen due; the unit calls it on every packet and whenever
  // the PC looks at the bus.
  void OnTime();

  // Short command 14: the card-read message of the chip laid last (also
  // after it left the field), in the kind chosen (default 0x99), or the
  // key-expired notice; nothing before a chip was ever laid.
  void SetChipReport(Pn512ChipReport report) { report_ = report; }
  std::vector<Packet> ChipReport() const;

  // When the result leaves, counted from the start (or from the chip laid).
  std::uint32_t ResultDelayMs = 300;
  // The reader never answers a start.
  void SetResultsWithheld(bool withheld) { withheld_ = withheld; }
  // Whether a record read is followed by the name packet, and how many long
  // packets of another command come before it.
  void SetNamePacket(bool send) { namePacket_ = send; }
  void SetForeignPacketsBeforeName(unsigned count) { foreignBeforeName_ = count; }
  // A long packet [4, 255, reader, L + 7, 0, L, payload…] sent unasked.
  void InjectPacket(const std::vector<std::uint8_t>& payload, std::uint32_t delayMs);

  // Ways the block acknowledgement misbehaves: blocks are counted from 1 as
  // they come (`Blocks()`), and the fault hits block `atBlock` and the
  // `times` - 1 after it (kEveryBlock: every one from there on).
  enum class BlockFault { None, NoAck, WrongCommand, WrongCheck };
  static constexpr unsigned kEveryBlock = 0;
  void SetBlockFault(BlockFault fault, unsigned atBlock = 1, unsigned times = kEveryBlock) {
    blockFault_ = fault;
    blockFaultFrom_ = atBlock;
    blockFaultTimes_ = times;
  }

  // What the reader has been given.
  struct BlockEntry {
    std::uint8_t number;
    std::uint8_t offset;
    bool enciphered;
    std::vector<std::uint8_t> plain;
  };
  const std::vector<BlockEntry>& Blocks() const { return blocks_; }
  // The parameter blocks in the order they came.
  std::vector<std::vector<std::uint8_t>> ParameterBlocks() const;
  const std::vector<std::uint8_t>& Operations() const { return operations_; }
  unsigned Stops() const { return stops_; }
  // A block as the reader holds it now (the record 64 bytes, the others 24 or 32).
  std::vector<std::uint8_t> Held(std::uint8_t number) const;

 private:
  std::vector<Packet> Block(const Packet& packet);
  void Start(std::uint8_t code);
  // Runs the operation on the chip in the field; the result leaves `delayMs`
  // from now.
  void Run(std::uint8_t code, std::uint32_t delayMs);
  void Lay(std::optional<SimChip> chip, std::uint32_t lateMs);
  bool BlockFaultHits() const;
  std::uint8_t RunDesfire(std::uint8_t code, std::vector<std::uint8_t>& data,
                          std::optional<std::vector<std::uint8_t>>& name);
  std::uint8_t RunMifare(std::uint8_t code, std::vector<std::uint8_t>& data,
                         std::optional<std::vector<std::uint8_t>>& name);
  Packet LongPacket(const std::vector<std::uint8_t>& payload) const;

  SimUnit& unit_;
  std::optional<SimChip> chip_;
  // The type and ID of the chip laid last, which command 14 reports.
  std::optional<std::pair<std::uint8_t, std::vector<std::uint8_t>>> lastLaid_;
  Pn512ChipReport report_ = Pn512ChipReport::Plain;
  struct QueuedChip {
    std::uint32_t at;  // tick count
    std::optional<SimChip> chip;
  };
  std::deque<QueuedChip> queue_;
  std::optional<std::uint8_t> pending_;
  bool withheld_ = false;
  bool namePacket_ = true;
  unsigned foreignBeforeName_ = 0;
  BlockFault blockFault_ = BlockFault::None;
  unsigned blockFaultFrom_ = 1;
  unsigned blockFaultTimes_ = kEveryBlock;
  std::map<std::uint8_t, std::vector<std::uint8_t>> held_;
  std::vector<BlockEntry> blocks_;
  std::vector<std::uint8_t> operations_;
  unsigned stops_ = 0;
};

}  // namespace sim
