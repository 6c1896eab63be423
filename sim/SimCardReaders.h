// Card readers attached to the PC by USB: the "USB RFID Reader", which sends
// each presented card as twelve characters, and the PN512 reader
// ("Ctecka PN512"), which speaks bus packets as "Message:" hex text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/SimFtdiDriver.h"

namespace sim {

inline constexpr char kUsbRfidReaderDescription[] = "USB RFID Reader";
inline constexpr char kPn512UsbDescription[] = "Ctecka PN512";

// The USB RFID reader: a presented card comes as ten upper-case hex digits of
// its five ID bytes and two of their XOR. What the PC writes is ignored.
class SimUsbRfidReader : public SimEndpoint {
 public:
  enum class Fault {
    None,
    BadXor,  // the check digits are one too high
    Short,   // only the first 7 characters come
  };

  void OnWrite(const std::uint8_t*, std::size_t) override {}
  void SetFault(Fault fault) { fault_ = fault; }
  // What follows each card: nothing (the default), LF or CR LF.
  void SetLineEnd(std::string end) { lineEnd_ = std::move(end); }
  // Sends the card `id` (ten hex digits) `delayMs` from now.
  void Present(const std::string& id, std::uint32_t delayMs = 0);
  // Sends `text` as it stands.
  void SendRaw(const std::string& text, std::uint32_t delayMs = 0);

 private:
  Fault fault_ = Fault::None;
  std::string lineEnd_;
};

// The PN512 reader on USB. Each packet from the PC is a line "Message:" + two
// upper-case hex digits a byte, ended by LF; each answer is "Message:" and
// the hex of the packet, followed by the line end set (none by default). It
// answers at bus address 1:
// - the type query with [7, 255, 1, 9, 0, 10, type low, type high, sum];
// - every short command with a delivery confirmation
//   [2, 255, 1, 8, 0, 3, checksum of the request, sum];
// - after command 44 with parameter 1, once a card is presented, the card as
//   the result of operation 1 (`ChipProbeBody`, plain):
//   [4, 255, 1, L + 7, 0, L, 44, 1, 0, 0, type, n, n ID bytes, sum];
// - command 132 with parameter 5 ends that read (`Reads()` counts them).
class SimPn512Usb : public SimEndpoint {
 public:
  enum class Fault {
    None,
    CountOverrun,  // the card's ID count says 4 more bytes than the packet holds
  };

  void OnWrite(const std::uint8_t* data, std::size_t count) override;

  void SetDeviceType(std::uint16_t type) { deviceType_ = type; }
  // The card comes `delayMs` after the read command (at once when a read is
  // already waiting).
  void PresentCard(std::uint8_t type, std::vector<std::uint8_t> id, std::uint32_t delayMs = 300);
  void SetFault(Fault fault) { fault_ = fault; }
  // Short commands are not confirmed.
  void SetSilentConfirmations(bool silent) { silentConfirmations_ = silent; }
  // What ends each answer line: nothing, LF or CR LF.
  void SetLineEnd(std::string end) { lineEnd_ = std::move(end); }
  unsigned Reads() const { return reads_; }
  unsigned Finished() const { return finished_; }
  unsigned BadLines() const { return badLines_; }

 private:
  void HandleLine(const std::string& line);
  void SendPacket(std::vector<std::uint8_t> packet, std::uint32_t delayMs = 0);
  void SendCard();

  std::string incoming_;
  std::string lineEnd_;
  std::uint16_t deviceType_ = 57;
  std::uint8_t cardType_ = 0;
  std::vector<std::uint8_t> cardId_;
  std::uint32_t cardDelayMs_ = 0;
  bool reading_ = false;
  bool presented_ = false;
  bool silentConfirmations_ = false;
  Fault fault_ = Fault::None;
  unsigned reads_ = 0;
  unsigned finished_ = 0;
  unsigned badLines_ = 0;
};

}  // namespace sim
