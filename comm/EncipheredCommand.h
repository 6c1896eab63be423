// The enciphered single commands of the Gatel units (open the door, allow a
// reader, the extended open): the unit hands out a fresh session value, the
// program sends a 16-byte block that starts with a mark the firmware checks,
// enciphered under the unit's code table with that value, and the unit may
// answer whether it took the command. Through the configurator on the bus
// (ConnectionMode 1) and on the direct link (USB or Bluetooth) alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "comm/CipherUnit.h"

// A command's 16-byte block is enciphered with this many steps.
constexpr std::int32_t kEncipheredCommandSteps = kLoginAnswerSteps;
constexpr std::size_t kEncipheredBlockSize = 16;
constexpr std::int32_t kSessionValueMs = 150;

// Packet byte 6 of the Gatel 2015 extended open.
constexpr std::uint8_t kCmdExtendedOpen2015 = 30;

// Questions of the direct route and of the evaluated answer.
inline constexpr char kMsgDirectNoAnswer[] = "Zařízení neodpovídá. Opakovat?";
inline constexpr char kMsgOpenExtNoAnswer[] = "Zařízení neodpovídá (OpenExt 3). Opakovat?";
inline constexpr char kMsgOpenExtRefused[] = "Nemáte oprávnění (OpenExt 4). Opakovat?";

struct EncipheredCommand {
  std::uint8_t command = 0;  // packet byte 6
  // Bytes that travel in clear between the command and the block.
  std::vector<std::uint8_t> clear;
  // The block's first bytes (the mark and the parameters); the rest is random.
  std::vector<std::uint8_t> lead;
  std::int32_t answerMs = 100;
  // The unit's type-3 answer with byte 5 = the command tells whether it took
  // the command (byte 6 above 0); otherwise whatever comes is not looked at.
  bool evaluated = false;
  // Each attempt on the direct link first waits until a Bluetooth unit answers.
  bool readyEachAttempt = false;
  // Bus route: bus command 3 could not be sent; no session value came.
  std::string askNotSent;
  std::string askNoSessionValue;
  // A command not evaluated: the error box when no answer comes at all
  // (empty: nothing is said).
  std::string sayNoAnswer;
  // Bus route: the unit's other packets that come before its session value
  // (a reader's reports) are passed over and handed here when set.
  std::function<void(const std::uint8_t* packet)> otherPacket;
};

// The extended open of both generations: the block carries the mark, the
// action and its extra value; the unit says whether it took it.
constexpr std::int32_t kExtendedOpenAnswerMs = 200;
EncipheredCommand ExtendedOpenCommand(std::uint8_t command, const std::string& mark,
                                      std::int32_t action, std::int32_t extra);

// The table a unit-list entry's enciphered traffic runs under: its own, or the
// built-in one while the entry's is not known (all zero).
const CodeTableArray& EntryCipherTable(const CodeTableArray& entryTable);

// Sends `command` to the unit at `address` (entry `index` of the unit list,
// for the Bluetooth wait) by ConnectionMode: 1 the bus, any other the direct
// link; the caller has checked that the route applies. The block is
// enciphered under `table`; CurrentCodeTable is left as it was. SessionKey
// becomes the unit's fresh value. Every question offers Retry (a new session
// value) and Abort. True when the command went out and, for an evaluated one,
// the unit took it; false when the user chose Abort, or when a command not
// evaluated got no answer.
bool SendEncipheredCommand(std::int32_t index, std::int32_t address, const CodeTableArray& table,
                           const EncipheredCommand& command);
