/*
 * Tests the unit memory transfers on a configurator rig with simulated bus units: block reads with
 * commands 4, 15, 23 and 27, writes with 3, 14, 26 and 40, page commits, record erase, and record
 * lists read up to an end mark. The fixture attaches simulated units to the rig's configurator,
 * which records every bus packet the PC sends. It saves and restores the global code table and
 * session key, so that enciphering in one test does not leak into the next. The tests check exact
 * request bytes and mode bytes, the number of requests for each block layout, progress positions
 * and Stop, retries after faults injected by the simulated unit, and that no answer writes past
 * the span it was given.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "LinkFixture.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "comm/Configurator.h"
#include "comm/UnitMemory.h"
#include "sim/Scenarios.h"
#include "sim/SimMemory.h"
#include "sim/SimUnit.h"
#include "support/RecordingProgress.h"

namespace comm_test {
namespace {

using sim::MemorySpace;
using sim::SimUnit;
using Fault = sim::SimUnit::MemoryFault;

// The default bus address for units added without one.
constexpr std::uint8_t kUnit = 12;

// Bytes that differ from block to block and from the erased 0xFF.
Bytes Pattern(std::size_t size, std::uint8_t seed = 1) {
  Bytes bytes(size);
  // % binds before +, so byte i is seed + (i*7 mod 251), truncated to eight bits; seed 1 gives 1,
  // 8, 15, and so on. A value of 255 can occur, which is why the record-list tests turn 255 into 0
  // before they place an end mark.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 % 251);
  return bytes;
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  // Does not check bounds: from + count must not exceed bytes.size().
  return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

// A request as sent: the bytes before the checksum given, the checksum added.
Bytes Request(Bytes head) {
  // BusChecksum is taken over every byte before it and appended as the last byte.
  head.push_back(BusChecksum(head.data(), head.size()));
  return head;
}

class UnitMemoryTest : public ConfiguratorRigTest {
 protected:
  void SetUp() override {
    // If the base rig failed to build, the test stops here without touching progress or the
    // globals.
    ConfiguratorRigTest::SetUp();
    if (HasFatalFailure()) return;
    progress.Show();
    // Encipher overwrites these globals, so TearDown puts them back.
    savedTable = CurrentCodeTable;
    savedKey = SessionKey;
  }
  void TearDown() override {
    ConfiguratorRigTest::TearDown();
    CurrentCodeTable = savedTable;
    SessionKey = savedKey;
  }

  std::shared_ptr<SimUnit> AddUnit(std::uint16_t kind, std::uint8_t address = kUnit) {
    auto unit = sim::MakeUnit(kind, address);
    rig.configurator->AddUnit(unit);
    return unit;
  }
  // The packets of `command` the PC sent (to `unit`, 0: to any), in order.
  std::vector<Bytes> Requests(std::uint8_t command, std::uint8_t unit = 0) const {
    // Only command packets count; answers and packets of other types on the bus are skipped.
    std::vector<Bytes> found;
    for (const auto& sent : rig.configurator->BusPackets()) {
      if (sent.packet[kPktType] == kPtCommand && sent.packet[kPktCommand] == command &&
          (unit == 0 || sent.packet[kPktDest] == unit)) {
        found.push_back(sent.packet);
      }
    }
    return found;
  }
  // The mode byte the configurator sent with the last packet: the request layout test expects 7
  // for reads and 0 for writes.
  std::uint8_t LastMode() const { return rig.configurator->BusPackets().back().mode; }

  // Both sides share a code table and a session key and the unit's session is
  // enciphered.
  void Encipher(SimUnit& unit) {
    CodeTableArray table;
    for (std::size_t i = 0; i < table.size(); ++i) {
      // Entry i is (i*73 + 41) mod 256, e.g. entries 0 and 1 are 41 and 114. The PC globals and
      // the unit get the same table and key.
      table[i] = static_cast<std::uint8_t>(i * 73 + 41);
    }
    const SessionKeyArray key{0x3A, 0x91, 0x07, 0xC4, 0x5E, 0x22, 0xF8, 0x6B};
    CurrentCodeTable = table;
    SessionKey = key;
    unit.SetCodeTable(table);
    unit.SetSessionKey(key);
    unit.SetEncipheredSession(true);
  }

  testing_support::RecordingProgress progress;
  CodeTableArray savedTable{};
  SessionKeyArray savedKey{};
};

// --- reading and writing byte for byte ---

struct ReadCase {
  const char* name;
  std::uint16_t kind;
  MemorySpace space;
  std::uint8_t command;
  std::int32_t start;
  std::int32_t total;
  std::int32_t block;
  // Reads into the buffer; returns the bytes read (the boolean reads: total or 0).
  std::function<std::int32_t(std::int32_t id, std::int32_t start, std::int32_t total,
                             std::int32_t block, std::span<std::uint8_t> into)>
      read;
};

TEST_F(UnitMemoryTest, ReadsCopyTheUnitsMemoryAcrossBlocksWithAShortLastBlock) {
  const ReadCase cases[] = {
      {"command 4", dtHalvo, MemorySpace::Eeprom, 4, 3, 200, 32,
       [](auto id, auto s, auto t, auto b, auto into) {
         // Command 15 takes its arguments in a different order and returns a bool, so its lambda
         // maps success to total and failure to 0.
         return ReadUnitMemoryCmd4(id, s, t, b, into);
       }},
      {"command 15", dtCteckaBluetooth, MemorySpace::Flash, 15, 256, 300, 32,
       [](auto id, auto s, auto t, auto b, auto into) {
         return ReadUnitBlocksCmd15(255, id, t, s, b, into) ? t : 0;
       }},
      {"command 27 with the bar", dtGatel2015, MemorySpace::Flash, 27, 256, 194, 32,
       [](auto id, auto s, auto t, auto b, auto into) {
         return ReadUnitBlocksCmd27(id, s, t, b, 0, into);
       }},
      {"command 27 alone", dtGatel, MemorySpace::Flash, 27, 256, 70, 32,
       [](auto id, auto s, auto t, auto b, auto into) {
         return ReadUnitBlockCmd27(id, s, t, b, 0, into);
       }},
      {"command 23", dtGatel2015, MemorySpace::Records, 23, 64, 100, 32,
       [](auto id, auto s, auto t, auto b, auto into) {
         return ReadUnitBlocksCmd23(id, s, t, b, 5, into);
       }},
  };
  // Each case adds a fresh unit at the next address from 21 up, so the request counts of earlier
  // cases are not mixed in.
  std::uint8_t id = 20;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto unit = AddUnit(c.kind, ++id);
    const Bytes image = Pattern(unit->Memory().Size(c.space), 5);
    unit->Memory().Bytes(c.space) = image;

    // Four 0xEE guard bytes follow the span handed to the read, to catch any write past total.
    Bytes into(c.total + 4, 0xEE);
    EXPECT_EQ(c.read(id, c.start, c.total, c.block, std::span(into).first(c.total)), c.total);
    EXPECT_BYTES(Slice(image, c.start, c.total), Slice(into, 0, c.total));
    EXPECT_BYTES(Bytes(4, 0xEE), Slice(into, c.total, 4)) << "nothing past the total";

    const auto requests = Requests(c.command, id);
    // Number of blocks = ceil(total / block); command 4 reading 200 bytes in 32-byte blocks makes
    // 7 requests, the last asking for 200 - 6*32 = 8 bytes.
    const std::size_t blocks = (c.total + c.block - 1) / c.block;
    ASSERT_EQ(requests.size(), blocks);
    // Commands 23 and 27 carry the count in byte 10, after a four-byte address; the others carry
    // it in byte 8.
    const std::size_t countAt = c.command == 23 || c.command == 27 ? 10 : 8;
    // Command 15 always asks for a whole block, even for the last one: 300 bytes make 10 requests,
    // all asking for 32.
    const std::size_t lastAsked = c.command == 15 ? c.block : c.total - (blocks - 1) * c.block;
    EXPECT_EQ(requests.back()[countAt], lastAsked);
    EXPECT_EQ(LastTransferResult(), brOK);
  }
}

// Byte 3 is the request's length including the check byte, and addresses are little-endian:
// command 4 at 0x1234 carries 0x34, 0x12, and its 9 bytes plus the check byte give 10.
TEST_F(UnitMemoryTest, RequestPacketsCarryTheirLayoutAndModeByte) {
  auto unit = AddUnit(dtGatel2015);
  auto halvo = AddUnit(dtHalvo, 40);
  Bytes buffer(64);
  const Bytes data = Pattern(64);
  struct Case {
    const char* name;
    std::function<void()> run;
    Bytes expected;
    std::uint8_t mode;
  };
  // Command 3 pads its short data with zeros up to the block (3 bytes sent in a 6-byte block,
  // length 16). Command 40 pads the same way (3 bytes in a 4-byte block). A page commit is command
  // 26 with count 0.
  const Case cases[] = {
      {"command 4", [&] { ReadUnitMemoryCmd4(40, 0x1234, 5, 8, buffer); },
       Request({1, 40, 255, 10, 0, 4, 0x34, 0x12, 5}), 7},
      {"command 3, a short block still a full block long",
       [&] { WriteUnitMemoryCmd3(40, 0x10, 3, 6, data); },
       Request({1, 40, 255, 16, 0, 3, 0x10, 0, 3, data[0], data[1], data[2], 0, 0, 0}), 0},
      {"command 14", [&] { WriteUnitBlocks(40, 2, 0x0102, 0, 2, 8, 14, data); },
       Request({1, 40, 255, 12, 0, 14, 2, 1, 2, data[0], data[1]}), 0},
      {"closing command 14", [&] { WriteUnitBlock(255, 40, 40, 14, 255); },
       Request({1, 40, 255, 10, 0, 14, 255, 0, 0}), 0},
      {"command 15 with its selector and block number",
       [&] { ReadUnitBlocksCmd15(255, 40, 16, 0x20, 16, buffer); },
       Request({1, 40, 255, 10, 0, 15, 0x20, 0, 16}), 7},
      {"command 23", [&] { ReadUnitBlocksCmd23(kUnit, 0x030201, 32, 32, 5, buffer); },
       Request({1, kUnit, 255, 12, 0, 23, 1, 2, 3, 0, 32}), 7},
      {"command 25", [&] { EraseUnitRecords(kUnit, 7); }, Request({1, kUnit, 255, 7, 0, 25}), 0},
      {"command 27", [&] { ReadUnitBlockCmd27(kUnit, 0x0400, 20, 32, 0, buffer); },
       Request({1, kUnit, 255, 12, 0, 27, 0, 4, 0, 0, 20}), 7},
      {"page commit", [&] { CommitUnitPage(255, kUnit, kUnit, 0x1400); },
       Request({1, kUnit, 255, 12, 0, 26, 0, 0x14, 0, 0, 0}), 0},
      {"command 40", [&] { SendCmd40Data(kUnit, 3, 0x100, 4, data); },
       Request({1, kUnit, 255, 14, 0, 40, 0, 1, 4, data[0], data[1], data[2], 0}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
    EXPECT_BYTES(c.expected, rig.configurator->BusPackets().back().packet);
    EXPECT_EQ(LastMode(), c.mode);
  }

  // Command 26 carries a whole 32-byte block: 11 header bytes + 32 + check byte = 44.
  WriteUnitBlocksCmd26(kUnit, 0x2000, 32, data);
  Bytes expected26{1, kUnit, 255, 44, 0, 26, 0, 0x20, 0, 0, 32};
  expected26.insert(expected26.end(), data.begin(), data.begin() + 32);
  EXPECT_BYTES(Request(expected26), Requests(26).back());
}

TEST_F(UnitMemoryTest, TriesAreNumberedAndTheBlockNumberTravelsInByteFour) {
  auto unit = AddUnit(dtHalvo);
  // A silent unit makes the write use up all of its tries, five here.
  unit->SetFault(sim::SimBusUnit::Fault::Silent);
  EXPECT_FALSE(WriteUnitBlock(255, kUnit, kUnit, 14, 255));
  const auto tries = Requests(14);
  ASSERT_EQ(tries.size(), 5u);
  for (std::uint8_t t = 0; t < 5; ++t) {
    // Byte 4 holds the try number 0..4, and the check byte is computed again after it changes.
    EXPECT_EQ(tries[t][kPktByte4], t);
    EXPECT_EQ(tries[t].back(), BusChecksum(tries[t].data(), tries[t].size() - 1))
        << "the checksum follows the changed byte";
  }

  unit->SetFault(sim::SimBusUnit::Fault::None);
  Bytes flash(80);
  ASSERT_TRUE(ReadUnitBlocksCmd15(255, kUnit, 80, 0, 32, flash));
  const auto reads = Requests(15);
  ASSERT_EQ(reads.size(), 3u);
  // For a multi-block read, byte 4 holds the block index instead: 80 bytes in 32-byte blocks are
  // blocks 0, 1 and 2.
  for (std::uint8_t i = 0; i < 3; ++i) EXPECT_EQ(reads[i][kPktByte4], i);
}

TEST_F(UnitMemoryTest, TotalOfZeroAsksCommandFourOnceAndCommand23Never) {
  AddUnit(dtGatel2015);
  Bytes buffer(8);
  EXPECT_EQ(ReadUnitMemoryCmd4(kUnit, 0, 0, 8, std::span(buffer).first(0)), 0);
  ASSERT_EQ(Requests(4).size(), 1u);
  // With total 0, command 4 still sends one request, with count 0, while command 23 sends none.
  EXPECT_EQ(Requests(4)[0][8], 0);
  EXPECT_EQ(LastTransferResult(), brOK);

  EXPECT_EQ(ReadUnitBlocksCmd23(kUnit, 0, 0, 32, 5, std::span(buffer).first(0)), 0);
  EXPECT_TRUE(Requests(23).empty());
}

TEST_F(UnitMemoryTest, NinetySixBytesInBlocksOfEightAreTwelveRequests) {
  auto unit = AddUnit(dtRozhraniCtecky);
  Bytes eeprom(96);
  EXPECT_EQ(ReadUnitMemoryCmd4(kUnit, 0, 96, 8, eeprom), 96);
  const auto requests = Requests(4);
  ASSERT_EQ(requests.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    // Byte 6 is the low byte of each block's start address, advancing 0, 8, ..., 88.
    EXPECT_EQ(requests[i][6], i * 8);
    EXPECT_EQ(requests[i][8], 8);
  }
}

TEST_F(UnitMemoryTest, ArgumentsThatDoNotFitTheirBuffersSendNothing) {
  AddUnit(dtHalvo);
  Bytes small(16);
  // Each call below is turned down before anything goes on the bus: a total larger than the buffer
  // (17 > 16), a block of 0, a block over kMaxTransferBlock, a flash write longer than its data,
  // or a mark offset outside the record.
  EXPECT_EQ(ReadUnitMemoryCmd4(kUnit, 0, 17, 8, small), 0);
  EXPECT_EQ(WriteUnitMemoryCmd3(kUnit, 0, 17, 8, small), 0);
  EXPECT_EQ(ReadUnitBlocksCmd23(kUnit, 0, 16, 0, 5, small), 0) << "a block of 0 never advances";
  EXPECT_FALSE(ReadUnitBlocksCmd15(255, kUnit, 16, 0, kMaxTransferBlock + 1, small));
  EXPECT_EQ(WriteUnitFlash(kUnit, kUnit, 0, small, 48), 0);
  EXPECT_EQ(WriteUnitBlocksCmd26(kUnit, 0, 20, small), 0) << "not a multiple of 32";
  DPole list;
  EXPECT_FALSE(ReadUnitBlocksCmd15Multi(kUnit, 0, 64, 16, 16, 255, 32, list))
      << "the mark must lie inside the record";
  EXPECT_TRUE(rig.configurator->BusPackets().empty());
}

TEST_F(UnitMemoryTest, CommandThreeWritesWholeBlocksAndAShortLastOne) {
  auto unit = AddUnit(dtHalvo);
  const Bytes data = Pattern(40, 9);
  // 40 bytes in 16-byte blocks go as 16, 16 and 8 bytes.
  EXPECT_EQ(WriteUnitMemoryCmd3(kUnit, 8, 40, 16, data), 40);
  const Bytes& eeprom = unit->Memory().Bytes(MemorySpace::Eeprom);
  EXPECT_BYTES(data, Slice(eeprom, 8, 40));
  EXPECT_BYTES(Bytes(8, 0xFF), Slice(eeprom, 48, 8)) << "the short block's padding is not stored";
  const auto requests = Requests(3);
  ASSERT_EQ(requests.size(), 3u);
  // The last request is still 9 header bytes + a padded 16-byte block + check byte = 26, but its
  // count byte says 8, and the unit stores only those 8.
  EXPECT_EQ(requests.back().size(), 26u);
  EXPECT_EQ(requests.back()[8], 8);
}

TEST_F(UnitMemoryTest, WritingByteZeroMovesTheRestToTheNewAddress) {
  auto unit = AddUnit(dtCteckaQuibo);
  Bytes image = Pattern(9);
  // Byte 0 of the EEPROM is the unit's bus address. Writing 7 there moves the unit, so the second
  // block is sent to address 7.
  image[0] = 7;
  EXPECT_EQ(WriteUnitMemoryCmd3(kUnit, 0, 9, 8, image), 9);
  const auto requests = Requests(3);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0][kPktDest], kUnit);
  EXPECT_EQ(requests[1][kPktDest], 7);
  EXPECT_EQ(unit->Address(), 7);
  EXPECT_BYTES(image, Slice(unit->Memory().Bytes(MemorySpace::Eeprom), 0, 9));

  // Writing from address 8 leaves the address alone even when that byte is 7.
  Bytes more{3, 4};
  EXPECT_EQ(WriteUnitMemoryCmd3(7, 8, 2, 8, more), 2);
  EXPECT_EQ(unit->Address(), 7);
}

TEST_F(UnitMemoryTest, FlashBlockWritesReachTheirMemory) {
  auto halvo = AddUnit(dtHalvo, 40);
  auto reader = AddUnit(dtRozhraniCtecky, 41);
  const Bytes table = Pattern(256, 3);
  // Halvo takes its blocks with code 14, the reader interface with "done".
  EXPECT_EQ(WriteUnitBlocks(40, 256, 0, 0, 256, 32, 14, table), 256);
  EXPECT_TRUE(WriteUnitBlock(255, 40, 40, 14, 255));
  EXPECT_BYTES(table, halvo->Memory().Bytes(MemorySpace::Flash));
  // 100 bytes in 16-byte blocks make 7 requests, and the last one carries only the remaining 4
  // bytes, unpadded.
  EXPECT_EQ(WriteUnitBlocks(41, 100, 0, 0, 256, 16, 7, table), 100);
  EXPECT_BYTES(Slice(table, 0, 100), Slice(reader->Memory().Bytes(MemorySpace::Flash), 0, 100));
  EXPECT_EQ(Requests(14).back().size(), 4u + 10) << "the last block is as long as its data";
  EXPECT_EQ(WriteUnitBlocks(41, 32, 0, 0, 32, 32, 14, table), 0) << "a wrong answer code";

  auto gatel = AddUnit(dtGatel);
  const Bytes cards = Pattern(96, 11);
  // On a first-generation unit the cards address maps to flash offset 256.
  EXPECT_EQ(WriteUnitBlocksCmd26(kUnit, sim::kGatelCardsAddress, 96, cards), 96);
  EXPECT_BYTES(cards, Slice(gatel->Memory().Bytes(MemorySpace::Flash), 256, 96));
}

TEST_F(UnitMemoryTest, PagedFlashKeepsOnlyCommittedPages) {
  auto unit = AddUnit(dtGatel2015);
  const Bytes image = Pattern(512, 21);
  EXPECT_EQ(WriteUnitBlocksCmd26(kUnit, 0, 512, image), 512);
  // 512 bytes in 32-byte blocks make 16 requests. The unit keeps them in its page buffer until a
  // commit.
  EXPECT_EQ(Requests(26).size(), 16u);
  EXPECT_BYTES(Bytes(512, 0xFF), Slice(unit->Memory().Bytes(MemorySpace::Flash), 0, 512))
      << "not committed yet";
  EXPECT_TRUE(CommitUnitPage(255, kUnit, kUnit, 0));
  EXPECT_BYTES(image, Slice(unit->Memory().Bytes(MemorySpace::Flash), 0, 512));

  // The configuration goes in command-40 blocks into the page and stays there
  // until page 0 is committed.
  const Bytes configuration = Pattern(256, 77);
  // Eight 32-byte command-40 blocks at address 256. The stored flash keeps the old image until
  // page 0 is committed.
  EXPECT_EQ(SendCmd40Data(kUnit, 256, 256, 32, configuration), 256);
  EXPECT_EQ(Requests(40).size(), 8u);
  EXPECT_BYTES(Slice(image, 256, 256), Slice(unit->Memory().Bytes(MemorySpace::Flash), 256, 256));
  EXPECT_TRUE(CommitUnitPage(255, kUnit, kUnit, 0));
  EXPECT_BYTES(configuration, Slice(unit->Memory().Bytes(MemorySpace::Flash), 256, 256));
  EXPECT_BYTES(Slice(image, 0, 256), Slice(unit->Memory().Bytes(MemorySpace::Flash), 0, 256));
}

TEST_F(UnitMemoryTest, WriteUnitFlashCommitsEachPageAfterItsLastBlock) {
  auto unit = AddUnit(dtGatel2015);
  const Bytes image = Pattern(2048, 33);
  EXPECT_EQ(WriteUnitFlash(kUnit, kUnit, 0x1000, image, 2048), 2048);
  EXPECT_BYTES(image, Slice(unit->Memory().Bytes(MemorySpace::Flash), 0x1000, 2048));

  // The sequence of blocks (B) and commits (C) with their addresses.
  std::vector<std::string> order;
  for (const Bytes& p : Requests(26)) {
    // Bytes 6..9 are the little-endian address, and a count of 0 in byte 10 marks a commit; 4096
    // is 0x1000 and 5120 is 0x1400.
    const std::uint32_t address = p[6] | p[7] << 8 | p[8] << 16 | p[9] << 24;
    if (p[10] == 0) order.push_back("C" + std::to_string(address));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"C4096", "C5120"}));
  const auto all = Requests(26);
  // 2048 bytes make 64 blocks and 2 commits, one after each 1024-byte page: 66 requests, with the
  // commits at indexes 32 and 65.
  ASSERT_EQ(all.size(), 66u);
  EXPECT_EQ(all[32][10], 0) << "page 0x1000 committed after its 32nd block";
  EXPECT_EQ(all[65][10], 0);

  // A write that ends inside a page commits that page too.
  EXPECT_EQ(WriteUnitFlash(kUnit, kUnit, 1024, image, 96), 96);
  EXPECT_EQ(Requests(26).back()[10], 0);
  EXPECT_BYTES(Slice(image, 0, 96), Slice(unit->Memory().Bytes(MemorySpace::Flash), 1024, 96));
}

TEST_F(UnitMemoryTest, FailedCommitCountsOnlyThePagesStored) {
  auto unit = AddUnit(dtGatel2015);
  const Bytes image = Pattern(2048, 33);
  // Blocks and commits are all memory requests: 32 blocks and a commit per
  // page, so request 66 is the second page's commit.
  unit->SetMemoryFault(Fault::DropBlock, 66);
  EXPECT_EQ(WriteUnitFlash(kUnit, kUnit, 0, image, 2048), 1024);
  EXPECT_EQ(LastTransferResult(), brNoAnswer);
  EXPECT_BYTES(Bytes(1024, 0xFF), Slice(unit->Memory().Bytes(MemorySpace::Flash), 1024, 1024));
}

// --- the enciphered session ---

TEST_F(UnitMemoryTest, EncipheredCommand27ReadsAreDecipheredAndChecked) {
  auto unit = AddUnit(dtGatel2015);
  const Bytes flash = Pattern(sim::kGatel2015FlashSize, 13);
  unit->Memory().Bytes(MemorySpace::Flash) = flash;
  Encipher(*unit);

  Bytes configuration(194);
  // In enciphered mode each block is deciphered and its check tested, so the caller gets the plain
  // flash bytes: 194 bytes as six full blocks and a last block of 2.
  EXPECT_EQ(ReadUnitBlocksCmd27(kUnit, 256, 194, 32, kCipherModeEnciphered, configuration), 194);
  EXPECT_BYTES(Slice(flash, 256, 194), configuration);

  Bytes card(33);  // an odd count: the unit pads its check tail
  EXPECT_EQ(ReadUnitBlockCmd27(kUnit, 1024, 33, 33, kCipherModeEnciphered, card), 33);
  EXPECT_BYTES(Slice(flash, 1024, 33), card);

  Bytes plain(32);
  // Mode 0 returns the bytes as the enciphered unit sent them, so they differ from the stored
  // flash.
  EXPECT_EQ(ReadUnitBlockCmd27(kUnit, 1024, 32, 32, 0, plain), 32);
  EXPECT_NE(Hex(Slice(flash, 1024, 32)), Hex(plain)) << "the unit did encipher";
}

TEST_F(UnitMemoryTest, EncipheredRecordsAndCardWritesRoundTrip) {
  auto unit = AddUnit(dtGatel2015);
  const Bytes records = Pattern(128, 44);
  std::copy(records.begin(), records.end(), unit->Memory().Bytes(MemorySpace::Records).begin());
  Encipher(*unit);

  Bytes read(128);
  // Command 23 here returns the records still enciphered, so the test deciphers each 32-byte
  // record with the session key before comparing.
  EXPECT_EQ(ReadUnitBlocksCmd23(kUnit, 0, 128, 32, 5, read), 128);
  for (std::size_t r = 0; r < 128; r += 32) {
    DecryptBuffer(SessionKey.data(), read.data() + r, 8, 32, kBlock32Steps);
  }
  EXPECT_BYTES(records, read);

  const Bytes cards = Pattern(96, 55);
  Bytes sent = cards;
  for (std::size_t r = 0; r < sent.size(); r += 32) {
    EncryptBuffer(SessionKey.data(), sent.data() + r, 8, 32, kBlock32Steps);
  }
  // The cards are enciphered by the test before the write, and the unit stores them plainly at
  // flash offset 1024, the 2015 cards address.
  EXPECT_EQ(WriteUnitFlash(kUnit, kUnit, sim::kGatel2015CardsAddress, sent, 96), 96);
  EXPECT_BYTES(cards, Slice(unit->Memory().Bytes(MemorySpace::Flash), 1024, 96));
}

// --- record lists ---

TEST_F(UnitMemoryTest, RecordListsEndAtTheirEndRecord) {
  struct Case {
    const char* name;
    std::int32_t recordSize;
    std::int32_t markOffset;
    std::int32_t block;
    // Where the end mark sits: at index endRecord, markOffset bytes into the record.
    std::size_t endRecord;   // index of the record carrying the mark
    std::size_t listLength;  // bytes the list gains
    std::size_t requests;
  };
  const Case cases[] = {
      // Four records a block: the mark in the second block cuts the list there.
      {"blocks larger than records", 12, 0, 48, 6, 72, 2},
      {"mark inside the record", 12, 5, 48, 6, 72, 2},
      // Blocks of half a record: the record that carries the mark stays.
      {"blocks smaller than records", 32, 0, 16, 2, 96, 6},
      {"blocks as large as records", 16, 3, 16, 4, 80, 5},
  };
  std::uint8_t id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto unit = AddUnit(dtCteckaBluetooth, ++id);
    Bytes flash = Pattern(unit->Memory().Size(MemorySpace::Flash), 2);
    // Every 255 in the pattern becomes 0, so the byte set on the next line is the only mark.
    for (std::size_t i = 0; i < flash.size(); ++i) {
      if (flash[i] == 255) flash[i] = 0;
    }
    flash[256 + c.endRecord * c.recordSize + c.markOffset] = 255;
    unit->Memory().Bytes(MemorySpace::Flash) = flash;

    DPole list{0xAA, 0xBB};  // what the list held before stays in front
    EXPECT_TRUE(
        ReadUnitBlocksCmd15Multi(id, 256, 4096, c.recordSize, c.markOffset, 255, c.block, list));
    ASSERT_EQ(list.size(), 2 + c.listLength);
    EXPECT_BYTES(Slice(flash, 256, c.listLength), Slice(list, 2, c.listLength));
    EXPECT_EQ(Requests(15, id).size(), c.requests);
  }
}

TEST_F(UnitMemoryTest, RecordListWithoutEndMarkStopsAtTheTotal) {
  auto unit = AddUnit(dtCteckaBluetooth);
  unit->Memory().Fill(MemorySpace::Flash, 0x11);
  DPole list;
  // With no mark in the flash the list stops at the total: 128 bytes in four 32-byte requests.
  EXPECT_TRUE(ReadUnitBlocksCmd15Multi(kUnit, 256, 128, 16, 0, 255, 32, list));
  EXPECT_EQ(list.size(), 128u);
  EXPECT_EQ(Requests(15).size(), 4u);
}

TEST_F(UnitMemoryTest, DecipheredRecordListIsDecipheredBlockByBlock) {
  auto unit = AddUnit(dtCteckaBluetooth);
  Encipher(*unit);
  unit->SetEncipheredSession(false);  // the reader's list is stored as the program wrote it
  Bytes plain = Pattern(128, 8);
  for (auto& b : plain) b = b == 255 ? 0 : b;
  plain[80] = 255;  // the sixth 16-byte entry ends the list
  Bytes stored = plain;
  // Stored enciphered 32 bytes at a time. The read must decipher each block before it looks for
  // the mark at byte 80, which is entry 5 of the 16-byte entries, so the list holds the 80 bytes
  // before it.
  for (std::size_t r = 0; r < stored.size(); r += 32) {
    EncryptBuffer(SessionKey.data(), stored.data() + r, 8, 32, kBlock32Steps);
  }
  unit->Memory().Write(MemorySpace::Flash, 256, stored);

  DPole list;
  EXPECT_TRUE(ReadUnitBlocksCmd15Decrypted(kUnit, 256, 4096, 16, 0, 255, 32, SessionKey.data(), 8,
                                           kBlock32Steps, list));
  EXPECT_BYTES(Slice(plain, 0, 80), list);
}

// --- progress and Stop ---

TEST_F(UnitMemoryTest, ProgressRunsOnTheSecondBarWhenItIsShown) {
  AddUnit(dtHalvo);
  Bytes buffer(40);
  EXPECT_EQ(ReadUnitMemoryCmd4(kUnit, 0, 40, 16, buffer), 40);
  // Without the second bar shown, command 4 reports 0 and then the end of each block on Gauge1,
  // with the total as maximum.
  EXPECT_EQ(progress.Positions(ProgressBar::Gauge1), (std::vector<std::int32_t>{0, 16, 32, 40}));
  EXPECT_EQ(progress.Max(ProgressBar::Gauge1), 40);

  progress.Clear();
  progress.SetBarVisible(ProgressBar::Gauge2, true);
  // With Gauge2 shown, positions count from the given start 100 up to 140 against the given
  // maximum 356, and Gauge1 stays untouched.
  EXPECT_EQ(WriteUnitBlocks(kUnit, 40, 0, 100, 356, 16, 14, buffer), 40);
  EXPECT_EQ(progress.Positions(ProgressBar::Gauge2),
            (std::vector<std::int32_t>{100, 116, 132, 140}));
  EXPECT_EQ(progress.Max(ProgressBar::Gauge2), 356);
  EXPECT_TRUE(progress.Positions(ProgressBar::Gauge1).empty());
}

TEST_F(UnitMemoryTest, StopEndsACountedTransferAfterTheCurrentBlock) {
  auto gatel = AddUnit(dtGatel2015);
  auto halvo = AddUnit(dtHalvo, 40);
  Bytes buffer(128);
  const Bytes data = Pattern(128);
  struct Case {
    const char* name;
    std::function<std::int32_t()> run;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"command 4", [&] { return ReadUnitMemoryCmd4(40, 0, 128, 32, buffer); }, 64},
      {"command 3", [&] { return WriteUnitMemoryCmd3(40, 32, 128, 32, data); }, 64},
      {"command 14", [&] { return WriteUnitBlocks(40, 128, 0, 0, 128, 32, 14, data); }, 64},
      {"command 27", [&] { return ReadUnitBlocksCmd27(kUnit, 0, 128, 32, 0, buffer); }, 64},
      {"command 23", [&] { return ReadUnitBlocksCmd23(kUnit, 0, 128, 32, 5, buffer); }, 64},
      {"command 40", [&] { return SendCmd40Data(kUnit, 128, 256, 32, data); }, 64},
      // These two do not look at Stop.
      {"command 26", [&] { return WriteUnitBlocksCmd26(kUnit, 0, 128, data); }, 128},
      {"flash with commits", [&] { return WriteUnitFlash(kUnit, kUnit, 0, data, 128); }, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    progress.Show();
    // Stop comes when progress reaches 64, after two 32-byte blocks, so a counted transfer returns
    // 64. Commands 26 and WriteUnitFlash run to 128, and only a short return sets
    // LastTransferStopped. Either way the result stays brOK.
    progress.StopAtPosition(64);
    EXPECT_EQ(c.run(), c.expected);
    EXPECT_EQ(LastTransferStopped(), c.expected < 128);
    EXPECT_EQ(LastTransferResult(), brOK);
  }
}

TEST_F(UnitMemoryTest, StoppedBlockReadDeliversWhatItHasAndReportsFailure) {
  auto unit = AddUnit(dtCteckaPN512);
  const Bytes flash = Pattern(512, 17);
  unit->Memory().Bytes(MemorySpace::Flash) = flash;
  Bytes image(480, 0xEE);
  // Stop at the second check: two blocks arrived, the read reports failure, and the first 64 bytes
  // are still copied out.
  progress.StopAtCheck(2);
  EXPECT_FALSE(ReadUnitBlocksCmd15(255, kUnit, 480, 0, 32, image));
  EXPECT_TRUE(LastTransferStopped());
  EXPECT_EQ(Requests(15).size(), 2u);
  EXPECT_BYTES(Slice(flash, 0, 64), Slice(image, 0, 64));
  // Past the blocks read, the destination gets zeros rather than keeping its 0xEE.
  EXPECT_BYTES(Bytes(416, 0), Slice(image, 64, 416)) << "the scratch's unread rest";
}

TEST_F(UnitMemoryTest, StoppedRecordListIsNotTakenForTheWholeList) {
  auto unit = AddUnit(dtCteckaBluetooth);
  Bytes flash = Pattern(unit->Memory().Size(MemorySpace::Flash), 2);
  for (auto& b : flash) b = b == 255 ? 0 : b;
  // Offset 48 from the list start is record 3, inside the second 32-byte block.
  flash[256 + 3 * 16] = 255;  // the list ends in the second block
  unit->Memory().Bytes(MemorySpace::Flash) = flash;

  DPole list;
  // Stopping at the first check leaves one block with no mark in it, and the call reports failure
  // so the partial list is not taken for a whole one.
  progress.StopAtCheck(1);
  EXPECT_FALSE(ReadUnitBlocksCmd15Multi(kUnit, 256, 4096, 16, 0, 255, 32, list));
  EXPECT_TRUE(LastTransferStopped());
  EXPECT_EQ(Requests(15).size(), 1u);

  // Stop pressed while the block with the end record comes: the list is whole.
  progress.Show();
  list.clear();
  // Stop at 64 lands with the block that holds the mark, so the list is complete: the 48 bytes of
  // records 0..2.
  progress.StopAtPosition(64);
  EXPECT_TRUE(ReadUnitBlocksCmd15Multi(kUnit, 256, 4096, 16, 0, 255, 32, list));
  EXPECT_EQ(list.size(), 48u);
}

// --- retries and faults ---

TEST_F(UnitMemoryTest, RetriesRecoverFromADroppedBlock) {
  auto gatel = AddUnit(dtGatel2015);
  auto halvo = AddUnit(dtHalvo, 40);
  const Bytes data = Pattern(96, 4);
  halvo->Memory().Write(MemorySpace::Eeprom, 0, data);
  halvo->Memory().Write(MemorySpace::Flash, 0, data);
  gatel->Memory().Write(MemorySpace::Flash, 0, data);
  gatel->Memory().Write(MemorySpace::Records, 0, data);
  struct Case {
    const char* name;
    std::shared_ptr<SimUnit> unit;
    std::function<bool(Bytes&)> run;  // true when all 96 bytes came
  };
  const Case cases[] = {
      {"command 4", halvo, [](Bytes& b) { return ReadUnitMemoryCmd4(40, 0, 96, 32, b) == 96; }},
      {"command 15", halvo, [](Bytes& b) { return ReadUnitBlocksCmd15(255, 40, 96, 0, 32, b); }},
      {"command 27", gatel,
       [](Bytes& b) { return ReadUnitBlocksCmd27(kUnit, 0, 96, 32, 0, b) == 96; }},
      {"command 23", gatel,
       [](Bytes& b) { return ReadUnitBlocksCmd23(kUnit, 0, 96, 32, 5, b) == 96; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes read(96);
    const unsigned before = c.unit->MemoryRequests();
    // The second block's request is dropped four times. With five tries per block, 3 blocks + 4
    // repeats = 7 requests.
    c.unit->SetMemoryFault(Fault::DropBlock, before + 2, 4);  // the second block, four times
    EXPECT_TRUE(c.run(read));
    EXPECT_BYTES(data, read);
    EXPECT_EQ(c.unit->MemoryRequests() - before, 3u + 4);
  }

  // One dropped write is retried. Pattern(40, 40) starts with 40, so the byte-0 write leaves the
  // address at 40.
  halvo->SetMemoryFault(Fault::DropBlock, halvo->MemoryRequests() + 1);
  EXPECT_EQ(WriteUnitMemoryCmd3(40, 0, 40, 8, Pattern(40, 40)), 40);
  EXPECT_EQ(halvo->Address(), 40) << "the pattern's byte 0 is the address it has";
}

TEST_F(UnitMemoryTest, UnitThatStopsAnsweringEndsTheTransferShort) {
  auto unit = AddUnit(dtHalvo);
  // From the third request on, 16-byte blocks get no answer: two blocks (32 bytes) arrive, and the
  // third is tried five times, making 2 + 5 requests of command 4.
  unit->SetMemoryFault(Fault::StopAnswering, 3);
  Bytes buffer(96);
  EXPECT_EQ(ReadUnitMemoryCmd4(kUnit, 0, 96, 16, buffer), 32);
  EXPECT_EQ(LastTransferResult(), brNoAnswer);
  EXPECT_EQ(Requests(4).size(), 2u + 5);

  unit->SetMemoryFault(Fault::None);
  unit->SetMemoryFault(Fault::DropBlock, unit->MemoryRequests() + 2, 5);
  // Five drops use up every try for the second block, so the whole command 15 read fails.
  EXPECT_FALSE(ReadUnitBlocksCmd15(255, kUnit, 96, 0, 32, std::span(buffer).first(96)));
  EXPECT_EQ(LastTransferResult(), brNoAnswer);

  // Commands of a single try give up at the first lost block.
  auto gatel = AddUnit(dtGatel2015, 13);
  // Commands 26 and 40 try each block once: a drop at request 2 stops command 26 after 32 bytes,
  // and a drop at the third request stops command 40 after 64.
  gatel->SetMemoryFault(Fault::DropBlock, 2);
  EXPECT_EQ(WriteUnitBlocksCmd26(13, 0, 128, Pattern(128)), 32);
  gatel->SetMemoryFault(Fault::DropBlock, gatel->MemoryRequests() + 3);
  EXPECT_EQ(SendCmd40Data(13, 128, 256, 32, Pattern(128)), 64);
}

TEST_F(UnitMemoryTest, Command27GivesUpAfterFiveFailuresInARow) {
  auto unit = AddUnit(dtGatel);
  Bytes buffer(64);
  // Four drops in a row still leave one try for the block. Five end the read after the first 32
  // bytes.
  unit->SetMemoryFault(Fault::DropBlock, 2, 4);
  EXPECT_EQ(ReadUnitBlockCmd27(kUnit, 0, 64, 32, 0, buffer), 64);
  unit->SetMemoryFault(Fault::DropBlock, unit->MemoryRequests() + 2, 5);
  EXPECT_EQ(ReadUnitBlockCmd27(kUnit, 0, 64, 32, 0, buffer), 32);
  EXPECT_EQ(LastTransferResult(), brNoAnswer);
}

TEST_F(UnitMemoryTest, Command15ResendsABlockWhileTheAnswerEchoesAnotherAddress) {
  auto unit = AddUnit(dtHalvo);
  const Bytes flash = Pattern(256, 6);
  unit->Memory().Bytes(MemorySpace::Flash) = flash;
  Bytes image(64, 0xEE);
  // An answer that echoes another address is treated like a lost one: 2 blocks + 4 resends = 6
  // requests. With five such answers the read fails and the destination is left as it was.
  unit->SetMemoryFault(Fault::WrongAddress, 2, 4);
  EXPECT_TRUE(ReadUnitBlocksCmd15(255, kUnit, 64, 0, 32, image));
  EXPECT_BYTES(Slice(flash, 0, 64), image);
  EXPECT_EQ(Requests(15).size(), 6u);

  unit->SetMemoryFault(Fault::WrongAddress, unit->MemoryRequests() + 2, 5);
  image.assign(64, 0xEE);
  EXPECT_FALSE(ReadUnitBlocksCmd15(255, kUnit, 64, 0, 32, image));
  EXPECT_BYTES(Bytes(64, 0xEE), image) << "a failed read leaves the destination alone";
}

struct MalformedCase {
  const char* name;
  std::uint16_t kind;
  Fault fault;
  bool enciphered;
  // Runs the transfer of 96 bytes in 32-byte blocks; returns the bytes it took.
  std::function<std::int32_t(std::int32_t id, std::span<std::uint8_t>)> run;
  std::int32_t expected;
  // Counted on the unit side, so repeated tries of one block count each time.
  std::size_t requests;  // memory requests the unit saw
};

TEST_F(UnitMemoryTest, MalformedAnswersAreBadAnswersNeverOverruns) {
  const auto cmd4 = [](std::int32_t id, std::span<std::uint8_t> b) {
    return ReadUnitMemoryCmd4(id, 0, 96, 32, b);
  };
  const auto cmd15 = [](std::int32_t id, std::span<std::uint8_t> b) {
    return ReadUnitBlocksCmd15(255, id, 96, 0, 32, b) ? 96 : 0;
  };
  const auto cmd23 = [](std::int32_t id, std::span<std::uint8_t> b) {
    return ReadUnitBlocksCmd23(id, 0, 96, 32, 5, b);
  };
  const auto cmd27 = [](std::int32_t id, std::span<std::uint8_t> b) {
    return ReadUnitBlocksCmd27(id, 0, 96, 32, kCipherModeEnciphered, b);
  };
  const auto multi = [](std::int32_t id, std::span<std::uint8_t>) {
    DPole list;
    return ReadUnitBlocksCmd15Multi(id, 0, 96, 16, 0, 255, 32, list) ? 96 : 0;
  };
  // Each fault hits every request from the second block on.
  const MalformedCase cases[] = {
      {"command 4, count over the block", dtHalvo, Fault::BadCount, false, cmd4, 32, 1 + 5},
      {"command 4, packet shorter than its count", dtHalvo, Fault::ShortAnswer, false, cmd4, 32,
       1 + 5},
      {"command 4, count 0", dtHalvo, Fault::ZeroCount, false, cmd4, 32, 1 + 5},
      {"command 15, short block", dtHalvo, Fault::ShortAnswer, false, cmd15, 0, 1 + 5},
      {"record list, short block", dtHalvo, Fault::ShortAnswer, false, multi, 0, 1 + 5},
      {"command 23, m = 0", dtGatel2015, Fault::ZeroCount, false, cmd23, 32, 1 + 5},
      {"command 23, m over n", dtGatel2015, Fault::BadCount, false, cmd23, 32, 1 + 5},
      {"command 23, m past the packet", dtGatel2015, Fault::ShortAnswer, false, cmd23, 32, 1 + 5},
      {"command 27, m = 0", dtGatel2015, Fault::ZeroCount, true, cmd27, 32, 1 + 5},
      // A failed check ends the read at once.
      {"command 27, wrong check", dtGatel2015, Fault::BadCheck, true, cmd27, 32, 2},
      {"command 27, check tail cut short", dtGatel2015, Fault::ShortCheck, true, cmd27, 32, 2},
  };
  std::uint8_t id = 20;
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto unit = AddUnit(c.kind, ++id);
    unit->Memory().Fill(MemorySpace::Eeprom, 0x11);
    unit->Memory().Fill(MemorySpace::Flash, 0x22);
    unit->Memory().Fill(MemorySpace::Records, 0x33);
    if (c.enciphered) Encipher(*unit);
    // The fault hits every request from the second on. The first block arrives, and the second is
    // tried five times unless the check fails, which ends the read after two requests.
    unit->SetMemoryFault(c.fault, 2, 1000);

    // 16 guard bytes after the 96-byte span must stay 0xEE however the answer is malformed.
    Bytes buffer(96 + 16, 0xEE);
    EXPECT_EQ(c.run(id, std::span(buffer).first(96)), c.expected);
    EXPECT_EQ(LastTransferResult(), brBadAnswer);
    EXPECT_EQ(unit->MemoryRequests(), c.requests);
    EXPECT_BYTES(Bytes(16, 0xEE), Slice(buffer, 96, 16));
  }
}

TEST_F(UnitMemoryTest, OneMalformedAnswerIsRetriedLikeALostOne) {
  auto unit = AddUnit(dtGatel2015);
  const Bytes records = Pattern(96, 19);
  unit->Memory().Write(MemorySpace::Records, 0, records);
  // Two malformed answers for the second block are retried like lost ones, and the read ends brOK.
  unit->SetMemoryFault(Fault::ZeroCount, 2, 2);
  Bytes read(96);
  EXPECT_EQ(ReadUnitBlocksCmd23(kUnit, 0, 96, 32, 5, read), 96);
  EXPECT_BYTES(records, read);
  EXPECT_EQ(LastTransferResult(), brOK);
}

TEST_F(UnitMemoryTest, EraseWaitsForTheAnswerItIsTold) {
  auto unit = AddUnit(dtGatel2015);
  unit->Memory().Fill(MemorySpace::Records, 0);
  // Erase fills the unit's records with 0xFF. The second argument is the answer type the call
  // waits for.
  EXPECT_TRUE(EraseUnitRecords(kUnit, 7));
  EXPECT_BYTES(Bytes(64, 0xFF), Slice(unit->Memory().Bytes(MemorySpace::Records), 0, 64));

  unit->SetFault(sim::SimBusUnit::Fault::Silent);
  // A silent unit fails before any command 25 goes out; only the first erase and the five tries
  // below add to the count.
  EXPECT_FALSE(EraseUnitRecords(kUnit, 7)) << "no configuration mode";
  unit->SetFault(sim::SimBusUnit::Fault::None);
  unit->SetMemoryFault(Fault::StopAnswering, unit->MemoryRequests() + 1);
  EXPECT_FALSE(EraseUnitRecords(kUnit, 7));
  EXPECT_EQ(Requests(25).size(), 1u + 5);

  // Answer type 0 is content with the configurator's word that the packet went out.
  unit->SetMemoryFault(Fault::DropBlock, unit->MemoryRequests() + 1, 1000);
  EXPECT_TRUE(EraseUnitRecords(kUnit, 0));
  EXPECT_EQ(Requests(25).size(), 1u + 5 + 1);
}

}  // namespace
}  // namespace comm_test
