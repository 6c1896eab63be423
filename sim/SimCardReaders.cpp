/*
 * Simulates two USB card readers. SimUsbRfidReader sends an id as hex text followed by an XOR
 * check byte. SimPn512Usb takes bus packets written as text lines, checks them, then confirms and
 * answers them. When asked to read, it sends the presented card's data packet. Every packet it
 * sends goes through SendPacket, which fixes the length and checksum.
 */
#include "sim/SimCardReaders.h"

#include <cstdio>
#include <optional>

#include "comm/BusPacket.h"
#include "sim/SimPn512Chips.h"

namespace sim {

namespace {

constexpr char kLinePrefix[] = "Message:";
constexpr std::uint8_t kPcAddress = 255;
constexpr std::uint8_t kReaderAddress = 1;
constexpr std::uint8_t kReadCommand = 44;
constexpr std::uint8_t kDoneCommand = 132;
constexpr std::size_t kShortRfidChars = 7;
constexpr std::size_t kIdCountByte = 11;

std::string HexByte(std::uint8_t value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// Only uppercase hex is accepted; anything else gives -1.
int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::uint8_t Sum(const std::vector<std::uint8_t>& bytes, std::size_t n) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += bytes[i];
  return static_cast<std::uint8_t>(sum);
}

}  // namespace

void SimUsbRfidReader::Present(const std::string& id, std::uint32_t delayMs) {
  std::uint8_t check = 0;
  // XORs the id's hex byte pairs, ignoring a trailing odd character: "0A1B" gives 0x0A ^ 0x1B =
  // 0x11, sent as "0A1B11".
  for (std::size_t i = 0; i + 1 < id.size(); i += 2) {
    check ^= static_cast<std::uint8_t>(Digit(id[i]) << 4 | Digit(id[i + 1]));
  }
  if (fault_ == Fault::BadXor) ++check;
  std::string text = id + HexByte(check);
  // Cuts the text to seven characters before the line end is added, so the short line is still
  // terminated.
  if (fault_ == Fault::Short) text.resize(kShortRfidChars);
  SendRaw(text + lineEnd_, delayMs);
}

void SimUsbRfidReader::SendRaw(const std::string& text, std::uint32_t delayMs) {
  if (port_) port_->Send(std::vector<std::uint8_t>(text.begin(), text.end()), delayMs);
}

void SimPn512Usb::OnWrite(const std::uint8_t* data, std::size_t count) {
  incoming_.append(reinterpret_cast<const char*>(data), count);
  // Handles every complete line. Text after the last newline waits for the next write, and a
  // trailing carriage return is stripped.
  for (std::size_t end; (end = incoming_.find('\n')) != std::string::npos;) {
    std::string line = incoming_.substr(0, end);
    incoming_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    HandleLine(line);
  }
}

void SimPn512Usb::HandleLine(const std::string& line) {
  const std::string prefix = kLinePrefix;
  // The rest of the line must be an even number of hex digits, two per byte.
  if (line.compare(0, prefix.size(), prefix) != 0 || (line.size() - prefix.size()) % 2 != 0) {
    ++badLines_;
    return;
  }
  std::vector<std::uint8_t> packet;
  for (std::size_t i = prefix.size(); i < line.size(); i += 2) {
    const int high = Digit(line[i]);
    const int low = Digit(line[i + 1]);
    if (high < 0 || low < 0) {
      ++badLines_;
      return;
    }
    packet.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  // Requires at least seven bytes, byte 3 equal to the byte count, and the last byte equal to the
  // 8-bit sum of all the bytes before it.
  if (packet.size() < 7 || packet[3] != packet.size() ||
      packet.back() != Sum(packet, packet.size() - 1)) {
    ++badLines_;
    return;
  }
  const std::uint8_t type = packet[0];
  const std::uint8_t command = packet[5];
  if (type == 1 && command == 9) {
    // The search answer carries the device type low byte first; length and checksum are filled in
    // by SendPacket.
    SendPacket({7, kPcAddress, kReaderAddress, 9, 0, 10, static_cast<std::uint8_t>(deviceType_),
                static_cast<std::uint8_t>(deviceType_ >> 8), 0});
    return;
  }
  // Valid packets of other types are ignored without counting as bad lines.
  if (type != 3) return;
  if (!silentConfirmations_) {
    // The confirmation echoes the checksum of the packet it confirms.
    SendPacket({2, kPcAddress, kReaderAddress, 8, 0, 3, packet.back(), 0});
  }
  if (command == kReadCommand && packet[6] == 1) {
    ++reads_;
    reading_ = true;
    // A card presented earlier is sent again on each read command; without one, the reader only
    // marks itself as reading.
    if (presented_) SendCard();
  } else if (command == kDoneCommand && packet[6] == 5) {
    ++finished_;
    reading_ = false;
  }
}

void SimPn512Usb::PresentCard(std::uint8_t type, std::vector<std::uint8_t> id,
                              std::uint32_t delayMs) {
  cardType_ = type;
  cardId_ = std::move(id);
  cardDelayMs_ = delayMs;
  // Only stores the card; nothing is sent until the next read command.
  presented_ = true;
}

void SimPn512Usb::SendCard() {
  // The same result packet as the reader on the bus sends for operation 1.
  Packet packet =
      MakeUnitPacket(kPtDataBlock, kReaderAddress, ChipProbeBody(cardType_, cardId_, std::nullopt));
  // The id count then claims four more bytes than the packet carries. SendPacket still makes the
  // checksum right, so only the count is wrong.
  if (fault_ == Fault::CountOverrun)
    packet[kIdCountByte] = static_cast<std::uint8_t>(cardId_.size() + 4);
  SendPacket(std::move(packet), cardDelayMs_);
}

void SimPn512Usb::SendPacket(std::vector<std::uint8_t> packet, std::uint32_t delayMs) {
  // Byte 3 and the last byte are always overwritten, so callers may pass zeros there.
  packet[3] = static_cast<std::uint8_t>(packet.size());
  packet.back() = Sum(packet, packet.size() - 1);
  std::string text = kLinePrefix;
  for (std::uint8_t b : packet) text += HexByte(b);
  text += lineEnd_;
  if (port_) port_->Send(std::vector<std::uint8_t>(text.begin(), text.end()), delayMs);
}

}  // namespace sim
