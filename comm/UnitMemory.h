// Block transfers of unit memory through the configurator: one routine per
// bus command and direction. Each cuts a range into blocks, sends one packet
// per block, waits for the unit's answer, retries, deciphers where the
// session is enciphered, drives the progress window's bar and ends after the
// current block when the user has pressed Stop (the progress window hides).
//
// Routines return the bytes transferred (short on any failure or on Stop) or
// a boolean, and show no messages. How the last one ended is kept for the
// callers that want to know why a count fell short (LastTransferResult).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "comm/BusResult.h"
#include "data/DeviceMemory.h"

// A growing byte list (the record-list reads append to it).
using DPole = std::vector<std::uint8_t>;

// Bus commands of the memory transfers.
constexpr std::uint8_t kBusCmdWriteMemory = 3;   // 16-bit address
constexpr std::uint8_t kBusCmdReadMemory = 4;    // 16-bit address
constexpr std::uint8_t kBusCmdWriteBlocks = 14;  // 16-bit address
constexpr std::uint8_t kBusCmdReadBlocks = 15;   // 16-bit address
constexpr std::uint8_t kBusCmdReadRecords = 23;  // 4-byte address
constexpr std::uint8_t kBusCmdEraseRecords = 25;
constexpr std::uint8_t kBusCmdWriteFlash = 26;  // 4-byte address; no data commits a page
constexpr std::uint8_t kBusCmdReadFlash = 27;   // 4-byte address
constexpr std::uint8_t kBusCmdDataBlock = 40;   // 16-bit address

// Answer layouts (packet bytes of the unit's type-7 answer).
constexpr std::size_t kCmd4Count = 8;  // then the data from byte 9
constexpr std::size_t kCmd4Data = 9;
constexpr std::size_t kCmd15AddressLow = 6;  // the block's address echoed
constexpr std::size_t kCmd15AddressHigh = 7;
constexpr std::size_t kCmd15Count = 8;
constexpr std::size_t kCmd15Data = 9;
constexpr std::size_t kLongAddress = 6;  // commands 23 and 27: 4 bytes, low first
constexpr std::size_t kLongCount = 10;
constexpr std::size_t kLongData = 11;

// Waits for the unit's answer to one block.
constexpr std::int32_t kReadBlockMs = 200;    // commands 4, 15, 23, 27, 25 and 40
constexpr std::int32_t kWriteMemoryMs = 280;  // commands 3 and 26
constexpr std::int32_t kWriteBlocksMs = 330;  // command 14 and the page commit
constexpr std::int32_t kMemoryTries = 5;

constexpr std::int32_t kFlashBlockSize = 32;   // command 26 always carries 32 bytes
constexpr std::int32_t kFlashPageSize = 1024;  // committed as a whole
// The largest block any transfer takes: its packet and its answer (with the
// cipher's check) must fit the bus packet's one-byte length.
constexpr std::int32_t kMaxTransferBlock = 224;

// Cipher mode argument of the command-27 reads: the session is enciphered.
constexpr std::int32_t kCipherModeEnciphered = 2;
// The check an enciphered unit appends after the asked bytes: one sum byte
// over the seven bytes after it.
constexpr std::int32_t kCipherCheckBytes = 8;

// How the last transfer of this module ended: brOK when it ran to its end or
// was stopped by the user; brNoAnswer or brLineShort when a block went
// unanswered; brBadAnswer when the unit's answer did not fit what was asked
// (a count past the block or the packet, a zero count, a failed check);
// the configuration-mode result when that step failed.
BusResult LastTransferResult();
// True when the last transfer ended because the user pressed Stop.
bool LastTransferStopped();

// Command 4. Enters configuration mode first. Reads `total` bytes from `start`
// into `destination` (at least `total` bytes).
std::int32_t ReadUnitMemoryCmd4(std::int32_t unitId, std::int32_t start, std::int32_t total,
                                std::int32_t blockSize, std::span<std::uint8_t> destination);
// Command 3. Enters configuration mode first. After the block at address 0
// has been taken, the rest goes to the bus address that block carried in its
// first byte.
std::int32_t WriteUnitMemoryCmd3(std::int32_t unitId, std::int32_t start, std::int32_t total,
                                 std::int32_t blockSize, std::span<const std::uint8_t> source);
// Command 14, acknowledged by `answerCode`; the bar runs from `gaugeOffset`
// within `gaugeMax`.
std::int32_t WriteUnitBlocks(std::int32_t unitId, std::int32_t total, std::int32_t start,
                             std::int32_t gaugeOffset, std::int32_t gaugeMax,
                             std::int32_t blockSize, std::int32_t answerCode,
                             std::span<const std::uint8_t> source);
// The closing command-14 packet without data that ends a WriteUnitBlocks run.
bool WriteUnitBlock(std::int32_t sourceId, std::int32_t unitId, std::int32_t answerId,
                    std::int32_t answerCode, std::int32_t address);
// Command 27 without configuration mode or bar; five failures in a row end it.
std::int32_t ReadUnitBlockCmd27(std::int32_t unitId, std::int32_t start, std::int32_t total,
                                std::int32_t blockSize, std::int32_t cipherMode,
                                std::span<std::uint8_t> destination);
// Command 27 with configuration mode and the bar.
std::int32_t ReadUnitBlocksCmd27(std::int32_t unitId, std::int32_t start, std::int32_t total,
                                 std::int32_t blockSize, std::int32_t cipherMode,
                                 std::span<std::uint8_t> destination);
// Command 26 in 32-byte blocks, one try each, pages not committed; `total`
// must be a positive multiple of 32.
std::int32_t WriteUnitBlocksCmd26(std::int32_t unitId, std::int32_t start, std::int32_t total,
                                  std::span<const std::uint8_t> source);
// As WriteUnitBlocksCmd26, committing each 1 KB page after its last block and
// after the last block of all. Only bytes of committed pages count as written.
std::int32_t WriteUnitFlash(std::int32_t unitId, std::int32_t answerId, std::int32_t start,
                            std::span<const std::uint8_t> source, std::int32_t total);
bool CommitUnitPage(std::int32_t sourceId, std::int32_t unitId, std::int32_t answerId,
                    std::int32_t pageAddress);
// Command 23; `failureLimit` failures in a row end it.
std::int32_t ReadUnitBlocksCmd23(std::int32_t unitId, std::int32_t start, std::int32_t total,
                                 std::int32_t blockSize, std::int32_t failureLimit,
                                 std::span<std::uint8_t> destination);
// Command 25. Answer type 0 waits for the configurator's "sent", any other
// for the unit's answer of that code.
bool EraseUnitRecords(std::int32_t unitId, std::int32_t answerType);
// After EraseUnitRecords: the progress window ("Smazat záznamy", one bar of
// 255) follows the unit's progress answers (code 29, what is left) and the
// time, one step every `msPerStep` ms divided by 2^`slowdown`, until the bar
// is full or Stop; then it is hidden.
void FollowRecordErase(std::int32_t unitId, std::int32_t msPerStep, std::int32_t slowdown);
// Command 15. True when every block arrived; the destination is untouched
// when a block failed, and gets the blocks read so far on Stop.
bool ReadUnitBlocksCmd15(std::int32_t sourceId, std::int32_t unitId, std::int32_t total,
                         std::int32_t start, std::int32_t blockSize,
                         std::span<std::uint8_t> destination);
// Command 15 into a list of `recordSize`-byte records, appended after what
// the list holds; the first record whose byte `markOffset` is `endMark` ends
// the list and is cut off with what follows it. True when the list is
// complete (end record or `total` bytes read).
bool ReadUnitBlocksCmd15Multi(std::int32_t unitId, std::int32_t start, std::int32_t total,
                              std::int32_t recordSize, std::int32_t markOffset,
                              std::int32_t endMark, std::int32_t blockSize, DPole& list);
// The same, each block deciphered with DecryptBuffer (key, block, keyLength,
// blockSize, cipherParameter) before it is appended.
bool ReadUnitBlocksCmd15Decrypted(std::int32_t unitId, std::int32_t start, std::int32_t total,
                                  std::int32_t recordSize, std::int32_t markOffset,
                                  std::int32_t endMark, std::int32_t blockSize,
                                  const std::uint8_t* key, std::int32_t keyLength,
                                  std::int32_t cipherParameter, DPole& list);
// Command 40, one try per block; the count grows by a block per answer.
std::int32_t SendCmd40Data(std::int32_t unitId, std::int32_t total, std::int32_t start,
                           std::int32_t blockSize, std::span<const std::uint8_t> source);
