// The card side of the simulated PN512 reader on the bus: the data blocks
// the PC uploads (command 45), the operations it starts on the chip in the
// field (short command 44) and stops (short command 46), and the chips
// themselves: MIFARE Classic 1k and 4k, DESFire, and chips of other types.
// The reader's firmware choices are written in sim/README.md.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimBusUnit.h"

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

  // Ways the block acknowledgement misbehaves, from the `atBlock`-th block
  // on (counted from 1).
  enum class BlockFault { None, NoAck, WrongCommand, WrongCheck };
  void SetBlockFault(BlockFault fault, unsigned atBlock = 1) {
    blockFault_ = fault;
    blockFaultFrom_ = atBlock;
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
  void Run(std::uint8_t code);
  std::uint8_t RunDesfire(std::uint8_t code, std::vector<std::uint8_t>& data,
                          std::optional<std::vector<std::uint8_t>>& name);
  std::uint8_t RunMifare(std::uint8_t code, std::vector<std::uint8_t>& data,
                         std::optional<std::vector<std::uint8_t>>& name);
  Packet LongPacket(const std::vector<std::uint8_t>& payload) const;

  SimUnit& unit_;
  std::optional<SimChip> chip_;
  std::optional<std::uint8_t> pending_;
  bool withheld_ = false;
  bool namePacket_ = true;
  unsigned foreignBeforeName_ = 0;
  BlockFault blockFault_ = BlockFault::None;
  unsigned blockFaultFrom_ = 1;
  std::map<std::uint8_t, std::vector<std::uint8_t>> held_;
  std::vector<BlockEntry> blocks_;
  std::vector<std::uint8_t> operations_;
  unsigned stops_ = 0;
};

}  // namespace sim
