/*
 * Builds and sends the clock commands of a Gatel 2015 unit, choosing per call between the
 * configurator bus (ConnectionMode cmConfigurator) and the direct link. Each exchange clears the
 * link error, fills a fixed-size packet, sends it, waits for an answer of the expected type and
 * then checks with PacketHolds that the answer reaches the bytes it reads. The calibration start
 * and stop share CalibrationStep. 16-bit results are read high byte first from answer bytes 7 and
 * 8.
 */
#include "comm/Gatel2015Clock.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>

#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "data/UnitTexts.h"

namespace {

using Buffer = std::array<std::uint8_t, kPacketBufferSize>;

std::uint8_t Byte(std::int32_t value) {
  return static_cast<std::uint8_t>(value);
}

bool OnBus() {
  return ConnectionMode == cmConfigurator;
}

// [1, ID, 255, L, 0, 12, sub-command, parameters..., place of the sum].
Buffer Cmd12Packet(std::int32_t id, std::initializer_list<std::uint8_t> data) {
  Buffer packet{};
  packet[kPktType] = kPtCommand;
  packet[kPktDest] = Byte(id);
  packet[kPktSource] = kPcBusAddress;
  // Six head bytes, the data and the checksum place: two data bytes give a length of 6 + 2 + 1 =
  // 9.
  packet[kPktLength] = Byte(static_cast<std::int32_t>(kPktData + data.size() + 1));
  packet[kPktCommand] = kBusCmdKeyed;
  std::copy(data.begin(), data.end(), packet.begin() + kPktData);
  return packet;
}

// The calibration start or stop; the unit's answer in `answer`.
bool CalibrationStep(std::int32_t id, std::uint8_t step, Buffer& answer) {
  ClearLinkError();
  if (OnBus()) {
    // SendCmd12 fills in the head of the packet and leaves the answer in the buffer.
    std::array<std::uint8_t, kFrameBufferSize> frame{};
    std::uint8_t* packet = frame.data() + kFrameHeaderBusPacket;
    // Length 9 covers the six head bytes, the sub-command, the step and the checksum place.
    packet[kPktLength] = 9;
    packet[kPktData] = kSubCalibration;
    packet[kPktData + 1] = step;
    // The stop goes as the keyed variant with result key 6 and waits 500 ms, against 150 ms for
    // the start.
    const bool answered =
        step == kCalibrationStart
            ? SendCmd12(frame, id, kBusCmdKeyed, kCalibrationStartMs)
            : SendCmd12Keyed(frame, id, kCalibrationResultKey, kCalibrationStopMs);
    // The answer is copied out of the start of the frame buffer, so the caller sees one buffer
    // layout on both links.
    std::copy_n(frame.begin(), answer.size(), answer.begin());
    return answered;
  }
  Buffer packet = Cmd12Packet(id, {kSubCalibration, step});
  SendBusPacket(packet.data(), kFrameModePlain);
  return ReceiveAnswer(kBusCmdKeyed, id,
                       step == kCalibrationStart ? kCalibrationStartMs : kCalibrationStopMs,
                       answer.data());
}

std::uint16_t Result(const Buffer& answer) {
  // Bytes 0x01 and 0x2C combine to 0x012C, that is 300.
  return static_cast<std::uint16_t>(answer[kClockResultHigh] << 8 | answer[kClockResultLow]);
}

}  // namespace

UnitClock ReadUnitClockDirect(std::int32_t id) {
  UnitClock clock;
  ClearLinkError();
  // Sub-command 0 sits at byte 6; the answer must repeat the command and that 0.
  Buffer packet{kPtClock, Byte(id), kPcBusAddress, 9, 0, kBusCmdClock, 0, 0};
  SendBusPacket(packet.data(), kFrameModePlain);
  Buffer answer{};
  if (!WaitPacket(kPtClock, kClockQueryMs, answer.data())) return clock;
  if (answer[kPktCommand] != kBusCmdClock || answer[kPktData] != 0 ||
      !PacketHolds(answer.data(), kClockFirst + kClockByteCount - 1)) {
    return clock;
  }
  const std::uint8_t* bcd = answer.data() + kClockFirst;
  clock = UnitClockFromBcd(bcd);
  return clock;
}

bool SetUnitClock(std::int32_t id, const UnitClock& time) {
  ClearLinkError();
  // Only two BCD digits carry the year, so 2024 goes as 24, that is 0x24; the day of week goes
  // unconverted.
  Buffer packet{kPtDataBlock,
                Byte(id),
                kPcBusAddress,
                kSetClockLength,
                0,
                kSetClockPayload,
                kCmdSetClock,
                Byte(ByteToBcd(time.seconds)),
                Byte(ByteToBcd(time.minutes)),
                Byte(ByteToBcd(time.hours)),
                Byte(ByteToBcd(time.day)),
                Byte(ByteToBcd(time.month)),
                Byte(ByteToBcd(time.year % 100)),
                Byte(time.weekday)};
  Buffer answer{};
  if (OnBus()) {
    // On the bus, success means that the configurator reported the frame sent, not that the unit
    // took it.
    if (!SendDataFrame(std::span(packet.data(), kSetClockLength), kFrameModeShort)) return false;
    return WaitConfiguratorReply(kReplySent, kSetClockMs, answer.data());
  }
  // The direct link needs the checksum filled in before sending, and success is the unit's
  // confirmation packet.
  SetPacketChecksum(packet.data());
  SendPacket(packet.data(), kSetClockLength);
  return WaitPacket(kPtConfirmation, kSetClockMs, answer.data());
}

bool StartClockCalibration(std::int32_t id) {
  Buffer answer{};
  return CalibrationStep(id, kCalibrationStart, answer);
}

std::optional<std::int16_t> StopClockCalibration(std::int32_t id) {
  Buffer answer{};
  // The result is read only when byte 8 lies before the checksum.
  if (!CalibrationStep(id, kCalibrationStop, answer) ||
      !PacketHolds(answer.data(), kClockResultLow)) {
    return std::nullopt;
  }
  // The cast turns the raw 0xFFFE into -2.
  return static_cast<std::int16_t>(Result(answer));
}

bool SendClockService(std::int32_t id, std::uint8_t subCommand) {
  ClearLinkError();
  Buffer packet = Cmd12Packet(id, {subCommand});
  // Only the acknowledgement is awaited here; the sub-command 10 result comes later through
  // ReceiveClockError.
  SendBusPacket(packet.data(), kFrameModeAnswer);
  Buffer answer{};
  return ReceiveAnswer(kAnswerDone, id, kClockAckMs, answer.data());
}

std::optional<std::uint16_t> ReceiveClockError(std::int32_t id) {
  Buffer answer{};
  // Nothing is sent: this only waits, up to 2000 ms, for the answer announced by sub-command 10.
  if (!ReceiveAnswer(kBusCmdKeyed, id, kClockErrorAnswerMs, answer.data()) ||
      !PacketHolds(answer.data(), kClockResultLow)) {
    return std::nullopt;
  }
  return Result(answer);
}
