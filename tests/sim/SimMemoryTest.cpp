/*
 * Tests the simulated unit memory: how far reads and writes may go in each memory space, and when
 * paged FLASH writes reach the FLASH. It also checks the memory sizes each device kind gets, and
 * how a simulated unit handles configuration memory commands. A bare SimMemory is built from four
 * values, sized per case. `ForKind` gives a kind's memory, and the last tests go through
 * `MakeUnit` and `Deliver` with packets built by `ToUnit`.
 */
#include <gtest/gtest.h>

#include <vector>

#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "sim/SimMemory.h"
#include "sim/SimUnit.h"

namespace sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Filled(std::size_t count, std::uint8_t value) {
  return Bytes(count, value);
}

TEST(SimMemory, ReadsAreCutAtTheEndAndWritesMustFit) {
  // A 16-byte EEPROM and no FLASH. Bytes never written read as kErasedByte.
  SimMemory memory({16, 0, 0, false});
  EXPECT_EQ(memory.Read(MemorySpace::Eeprom, 0, 4), Filled(4, kErasedByte));
  // Bytes 12 to 15 end exactly at the size of 16, so this write fits.
  EXPECT_TRUE(memory.Write(MemorySpace::Eeprom, 12, Bytes{1, 2, 3, 4}));
  // Asking for 10 bytes from 12 is cut to the 4 bytes left. A read starting at 16 gives nothing.
  EXPECT_EQ(memory.Read(MemorySpace::Eeprom, 12, 10), (Bytes{1, 2, 3, 4}));
  EXPECT_TRUE(memory.Read(MemorySpace::Eeprom, 16, 1).empty());
  // 13 + 4 = 17 passes the end, so the whole write is refused and byte 12 keeps its value, as the
  // last check shows.
  EXPECT_FALSE(memory.Write(MemorySpace::Eeprom, 13, Bytes{9, 9, 9, 9}));
  // FLASH has size 0 here, so even one byte is refused.
  EXPECT_FALSE(memory.Write(MemorySpace::Flash, 0, Bytes{9}));
  EXPECT_EQ(memory.Read(MemorySpace::Eeprom, 12, 4), (Bytes{1, 2, 3, 4})) << "nothing stored";
}

TEST(SimMemory, PagedFlashHoldsWritesUntilTheirPageIsCommitted) {
  SimMemory memory({0, 4096, 0, true});
  // Pages are 1024 bytes, so a block at 1056 puts page 1024 in the buffer, and `BufferedPage`
  // reports the page's start. The buffered bytes stay invisible to Read until their page is
  // committed.
  ASSERT_TRUE(memory.WriteFlashBlock(1024 + 32, Filled(32, 0x11)));
  EXPECT_EQ(memory.BufferedPage(), 1024);
  EXPECT_EQ(memory.Read(MemorySpace::Flash, 1024 + 32, 32), Filled(32, kErasedByte));
  // 2032 + 32 = 2064 runs past the page boundary at 2048, so the block is refused.
  EXPECT_FALSE(memory.WriteFlashBlock(2048 - 16, Filled(32, 0x22))) << "crosses into page 2048";

  // Going to another page loses the uncommitted one.
  ASSERT_TRUE(memory.WriteFlashBlock(0, Filled(32, 0x33)));
  // The commit succeeds but writes nothing new, because page 1024's buffer was dropped when page 0
  // was buffered.
  EXPECT_TRUE(memory.CommitFlashPage(1024));
  EXPECT_EQ(memory.Read(MemorySpace::Flash, 1024 + 32, 32), Filled(32, kErasedByte));
  EXPECT_TRUE(memory.CommitFlashPage(0));
  EXPECT_EQ(memory.Read(MemorySpace::Flash, 0, 32), Filled(32, 0x33));
  // A commit empties the buffer, shown as -1.
  EXPECT_EQ(memory.BufferedPage(), -1);

  // The rest of a changed page is what the FLASH held.
  ASSERT_TRUE(memory.WriteFlashBlock(64, Filled(32, 0x44)));
  // Only bytes 64 to 95 were buffered, so committing page 0 keeps the 0x33 bytes already stored at
  // 0 to 31.
  ASSERT_TRUE(memory.CommitFlashPage(0));
  EXPECT_EQ(memory.Read(MemorySpace::Flash, 0, 32), Filled(32, 0x33));

  // Commits take only page starts inside FLASH. 100 is not a multiple of 1024, and 4096 equals the
  // FLASH size.
  EXPECT_FALSE(memory.CommitFlashPage(100)) << "not a page boundary";
  EXPECT_FALSE(memory.CommitFlashPage(4096)) << "past the end";
}

TEST(SimMemory, KindsHaveTheMemoriesTheirDataNeeds) {
  struct Case {
    std::uint16_t kind;
    std::size_t eeprom;
    std::size_t flash;
    std::size_t records;
  };
  for (const Case c : {Case{dtGatel, 256, 32768, 65536}, Case{dtGatel2015, 256, 65536, 65536},
                       Case{dtCteckaQuibo, 16, 0, 0}, Case{dtRozhraniCtecky, 128, 256, 0},
                       Case{dtCteckaPN512, 128, 512, 0}, Case{dtCteckaBluetooth, 256, 8192, 0},
                       Case{dtCteckaRFID, 128, 256, 0}, Case{dtHalvo, 256, 256, 0}}) {
    const SimMemory memory = SimMemory::ForKind(c.kind);
    EXPECT_EQ(memory.Size(MemorySpace::Eeprom), c.eeprom) << c.kind;
    EXPECT_EQ(memory.Size(MemorySpace::Flash), c.flash) << c.kind;
    EXPECT_EQ(memory.Size(MemorySpace::Records), c.records) << c.kind;
    // Of the listed kinds, only dtGatel2015 pages its FLASH.
    EXPECT_EQ(memory.PagedFlash(), c.kind == dtGatel2015) << c.kind;
  }
  EXPECT_EQ(RecordMemoryBytes(1), 131072u);
  EXPECT_EQ(RecordMemoryBytes(3), 524288u);
  EXPECT_EQ(RecordMemoryBytes(7), 65536u);
}

// A request to unit 12; its length byte and checksum are filled in here.
Packet ToUnit(Bytes bytes) {
  // The length byte counts the checksum appended next: ten bytes given make an eleven-byte packet
  // with 11 at kPktLength.
  bytes[kPktLength] = static_cast<std::uint8_t>(bytes.size() + 1);
  bytes.push_back(BusChecksum(bytes.data(), bytes.size()));
  return bytes;
}

TEST(SimUnitMemory, ConfigurationMemoryCommandsNeedConfigurationMode) {
  auto unit = MakeUnit(dtGatel2015, 12);
  EXPECT_EQ(unit->Memory().Bytes(MemorySpace::Eeprom)[0], 12) << "byte 0 is the bus address";
  struct Case {
    const char* name;
    Packet request;
    bool needsMode;
  };
  // Commands 3, 4, 23, 25 and 26 are refused outside configuration mode. 27 and 15 are answered
  // otherwise.
  const Case cases[] = {
      {"3", ToUnit({1, 12, 255, 0, 0, 3, 4, 0, 1, 9}), true},
      {"4", ToUnit({1, 12, 255, 0, 0, 4, 0, 0, 4}), true},
      {"23", ToUnit({1, 12, 255, 0, 0, 23, 0, 0, 0, 0, 32}), true},
      {"25", ToUnit({1, 12, 255, 0, 0, 25}), true},
      {"26", ToUnit({1, 12, 255, 0, 0, 26, 0, 0, 0, 0, 0}), true},
      {"27", ToUnit({1, 12, 255, 0, 0, 27, 0, 0, 0, 0, 32}), false},
      {"15", ToUnit({1, 12, 255, 0, 0, 15, 0, 0, 16}), false},
  };
  for (const Case& c : cases) {
    const auto answers = unit->Deliver(c.request);
    ASSERT_EQ(answers.size(), 1u) << c.name;
    EXPECT_EQ(answers[0][kPktCommand] == kAnswerRefused, c.needsMode) << c.name;
  }
}

TEST(SimUnitMemory, ReadsPastTheEndAreRefusedAndReadsOverItAreCut) {
  auto unit = MakeUnit(dtHalvo, 12);
  // The start of configuration carries the two guard bytes 0x56 and 0xC3, then an empty
  // zero-terminated password.
  unit->Deliver(ToUnit({1, 12, 255, 0, 0, kBusCmdStartConfig, 0x56, 0xC3, 0}));
  ASSERT_TRUE(unit->InConfigMode());
  // The address is sent low byte first, so 0xFC, 0 is 252. dtHalvo has 256 EEPROM bytes, so only 4
  // of the 8 asked for remain.
  auto answers = unit->Deliver(ToUnit({1, 12, 255, 0, 0, 4, 0xFC, 0, 8}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0][8], 4) << "four bytes are left";
  // 9 header bytes, the 4 data bytes and the checksum.
  EXPECT_EQ(answers[0].size(), 9u + 4 + 1);
  // The bytes 0, 1 give address 256, which starts at the end of the EEPROM, so the read is refused
  // rather than cut.
  answers = unit->Deliver(ToUnit({1, 12, 255, 0, 0, 4, 0, 1, 8}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0][kPktCommand], kAnswerRefused);
}

}  // namespace
}  // namespace sim
