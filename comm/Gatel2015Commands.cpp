/*
 * Carries out the Gatel 2015 commands (opening, dates, type and description queries, texts, memory
 * access, erase, long operations and echo tests) over whichever link ConnectionMode selects: the
 * configurator bus, direct USB or Bluetooth. Requests are built by Request into a fixed packet and
 * are mostly sent through Exchange, which waits for the typed answer. PacketHolds guards every
 * read past the packet head. Memory reads and writes first open the unit with the guarded command
 * 1, then move blocks of kMemoryBlockBytes, updating the current progress bar and pumping messages
 * through MessagePump. Cancelling ends the loops and returns the count done so far.
 */
#include "comm/Gatel2015Commands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string_view>

#include "comm/BluetoothLink.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/FirmwareValues.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Utf8.h"

namespace {

using Packet = std::array<std::uint8_t, kPacketBufferSize>;

std::uint8_t Byte(std::int64_t value) {
  return static_cast<std::uint8_t>(value);
}

// Several commands cannot address unit 0 and ask unit 1 instead.
std::int32_t NonZero(std::int32_t address) {
  return address == 0 ? 1 : address;
}

std::int32_t ElapsedSince(std::uint32_t start) {
  // Unsigned subtraction keeps the span right when the tick counter wraps.
  return static_cast<std::int32_t>(platform::TickCount() - start);
}

// A request [type, address, 255, L, body from byte 4 on, checksum place].
Packet Request(std::uint8_t type, std::int32_t address, std::initializer_list<std::uint8_t> body) {
  Packet packet{};
  packet[kPktType] = type;
  packet[kPktDest] = Byte(address);
  packet[kPktSource] = kPcBusAddress;
  // The body starts at byte 4, so a body of {0, command} gives a length of 4 + 2 + 1 = 7.
  packet[kPktLength] = Byte(kPktByte4 + body.size() + 1);
  std::copy(body.begin(), body.end(), packet.begin() + kPktByte4);
  return packet;
}

void PutAddress(std::uint8_t* at, std::uint32_t address) {
  // The address goes low byte first: 0x00012345 becomes 45 23 01 00.
  for (int i = 0; i < 4; ++i) at[i] = Byte(address >> (8 * i));
}

bool Holds(const Packet& packet, std::size_t index) {
  return PacketHolds(packet.data(), index);
}

// Sends a request that the unit answers with a type-7 packet and waits for it.
bool Exchange(Packet& request, std::int32_t answerCode, std::int32_t address, Packet& answer) {
  SendBusPacket(request.data(), kFrameModeAnswer);
  return ReceiveAnswer(answerCode, address, kDirectAnswerMs, answer.data());
}

// Any packet from the unit, on whichever link is selected.
bool ReadAnyPacket(std::int32_t address, std::int32_t timeoutMs, Packet& packet) {
  if (ConnectionMode == cmConfigurator) return WaitBusReply(0, address, timeoutMs, packet.data());
  return ReadPacket(packet.data(), timeoutMs);
}

bool IsProgress(const Packet& packet) {
  return packet[kPktType] == kPtAnswer && packet[kPktCommand] == kAnswerProgress &&
         Holds(packet, kProgressCountdown);
}

std::int32_t ProgressValue(const Packet& packet) {
  // The unit counts down, so a countdown of 0 is the end of the gauge.
  return kProgressEnd - packet[kProgressCountdown];
}

std::string DateText(std::int32_t day, std::int32_t month, std::int32_t year) {
  return std::to_string(day) + "." + std::to_string(month) + "." +
         std::to_string(kUnitYearBase + year);
}

std::mt19937& EchoRandom() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

}  // namespace

bool IsDirectUsb() {
  return ConnectionMode == cmGatelUsb || ConnectionMode == cmGatel2015Usb;
}

bool PacketHolds(const std::uint8_t* packet, std::size_t index) {
  // The last byte of a packet is its checksum. With a length of 9, indexes up to 7 hold data and
  // index 8 does not.
  return index + 1 < packet[kPktLength];
}

MessagePump::MessagePump() : noted_(platform::TickCount()) {}

void MessagePump::Tick() {
  // Window messages are processed at most once per kPumpEveryMs, which keeps long loops responsive
  // without pumping at every block.
  if (ElapsedSince(noted_) <= kPumpEveryMs) return;
  platform::ProcessMessages();
  noted_ = platform::TickCount();
}

std::int32_t OpenUnit(std::int32_t address) {
  if (IsDirectUsb()) {
    ClearLinkError();
    // Only direct USB checks the link first; an unusable link returns kOpenLinkUnusable before
    // anything is sent.
    if (!IsLinkOk()) return kOpenLinkUnusable;
  }
  address = NonZero(address);
  // The guard is read from the settings at each call, so a site override takes effect at once.
  const auto guard = Firmware(kFwConfigGuard);
  Packet request = Request(kPtCommand, address, {0, kCmdOpenUnit, guard[0], guard[1]});
  Packet answer{};
  // The result is 0 on a done answer and kOpenNoAnswer otherwise.
  return Exchange(request, kAnswerDone, address, answer) ? 0 : kOpenNoAnswer;
}

void SendCommandNoAnswer(std::int32_t address, std::int32_t command, std::int32_t parameter) {
  if (IsDirectUsb()) {
    ClearLinkError();
    if (!IsLinkOk()) return;
  }
  Packet request = Request(kPtShortCommand, NonZero(address), {0, Byte(command), Byte(parameter)});
  // A short command: nothing is awaited.
  SendBusPacket(request.data(), kFrameModeShort);
}

void ReadFirmwareDate(std::int32_t generation, std::string& text) {
  text.clear();
  if (generation == kGenerationGatel) {
    ReadFirmwareDateV1(text);
  } else if (generation == kGenerationGatel2015) {
    ReadFirmwareDate2015(text);
  }
}

void ReadFirmwareDateV1(std::string& text) {
  // The first-generation request is raw: the command byte and its checksum, with no packet head.
  const std::uint8_t request[] = {kCmdFirmwareDateV1, Checksum(&kCmdFirmwareDateV1, 1)};
  SendPacket(request, sizeof request);
  platform::Sleep(kRawDatePauseMs);
  std::array<std::uint8_t, kRawDateLength> answer{};
  answer[0] = 0;
  ReadRawBytes(answer.data(), kRawDateLength);
  // The echoed command byte in byte 0 is the only check of the raw answer.
  if (answer[0] != kCmdFirmwareDateV1) return;
  text = DateText(answer[1], answer[2], answer[3]);
}

void ReadFirmwareDate2015(std::string& text) {
  Packet request = Request(kPtCommand, 0, {0, kCmdFirmwareDate});
  Packet answer{};
  if (!Exchange(request, kAnswerFirmwareDate, 0, answer) || !Holds(answer, kFirmwareDay)) return;
  text = DateText(answer[kFirmwareDay], answer[kFirmwareMonth], answer[kFirmwareYear]);
}

std::int32_t QueryUnitByte(std::int32_t address) {
  Packet request = Request(kPtCommand, address, {0, kCmdDeviceType});
  Packet answer{};
  if (!Exchange(request, kAnswerDeviceType, address, answer)) return brNoAnswer;
  if (!Holds(answer, kTypeAnswerHigh)) return brBadAnswer;
  // The type is assembled low byte first. brNoAnswer and brBadAnswer tell silence apart from a
  // short answer.
  return answer[kTypeAnswerLow] | answer[kTypeAnswerHigh] << 8;
}

void ReadUnitDescription(std::int32_t& address, std::string& text) {
  const std::int32_t asked = NonZero(address);
  // The address stays 0 unless a full description arrives, and then it takes the answering unit's
  // source byte.
  address = 0;
  text.clear();
  Packet request = Request(kPtCommand, asked, {0, kCmdDescription});
  Packet answer{};
  if (!Exchange(request, kCmdDescription, asked, answer) || !Holds(answer, kDescriptionCount)) {
    return;
  }
  const std::size_t count = answer[kDescriptionCount];
  // A count of 0 gives an empty text; otherwise the last character must lie before the checksum.
  if (count > 0 && !Holds(answer, kDescriptionText + count - 1)) return;
  address = answer[kPktSource];
  text.assign(reinterpret_cast<const char*>(answer.data() + kDescriptionText), count);
}

void SendUnitText(std::int32_t address, std::int32_t code, const std::string& text) {
  const std::string_view bytes = platform::Utf8Prefix(text, kUnitTextMaxBytes);
  const std::size_t n = bytes.size();
  Packet request = Request(kPtDataBlock, address, {0, Byte(n + 10), kCmdUnitText, Byte(code)});
  constexpr std::size_t kTextAt = kPktData + 2 + kUnitTextReserved;
  std::memcpy(request.data() + kTextAt, bytes.data(), n);
  // The length is n + 17: the head, the length byte, the command, the code, the reserved bytes,
  // the text and the checksum place.
  request[kPktLength] = Byte(n + 17);
  SendBusPacket(request.data(), kFrameModePlain);
  Packet answer{};
  // The reply is awaited on the link in use, but its outcome is not returned.
  if (ConnectionMode == cmConfigurator) {
    WaitBusReply(kUnitTextAnswerType, address, kDirectAnswerMs, answer.data());
  } else {
    WaitPacket(kUnitTextAnswerType, kDirectAnswerMs, answer.data());
  }
}

std::int32_t ReadUnitMemory(std::int32_t address, std::int32_t start, std::int32_t count,
                            std::span<std::uint8_t> destination) {
  if (IsDirectUsb()) ClearLinkError();
  address = NonZero(address);
  // The clamp keeps the copy inside the destination; a negative count becomes 0.
  count = std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(destination.size()));
  ProgressChannel& progress = CurrentProgress();
  const ProgressBar bar = ProgressBarInUse();
  progress.SetPosition(bar, 0);
  progress.SetMax(bar, count);
  if (OpenUnit(address) != 0) return 0;

  std::int32_t stored = 0;
  MessagePump pump;
  Packet answer{};
  while (stored < count) {
    // The last request asks only for the remainder.
    const std::int32_t n = std::min(kMemoryBlockBytes, count - stored);
    Packet request = Request(kPtCommand, address, {0, kCmdReadMemory, 0, 0, 0, 0, Byte(n)});
    PutAddress(request.data() + kMemoryAddress, static_cast<std::uint32_t>(start + stored));
    if (!Exchange(request, kCmdReadMemory, address, answer)) return stored;
    // A count of 0 would ask for the same block for ever, and one past the
    // packet would copy bytes the unit never sent.
    const std::int32_t m = answer[kMemoryCount];
    if (!Holds(answer, kMemoryCount) || m == 0 || !Holds(answer, kMemoryData + m - 1)) {
      return stored;
    }
    // Any bytes beyond the remainder are dropped, so an answer larger than asked for cannot
    // overrun the destination.
    const std::int32_t taken = std::min(m, count - stored);
    std::copy_n(answer.begin() + kMemoryData, taken, destination.begin() + stored);
    stored += taken;
    progress.SetPosition(bar, stored);
    pump.Tick();
    if (ProgressCancelled()) return stored;
  }
  return stored;
}

std::int32_t WriteUnitMemory(std::int32_t address, std::int32_t count, std::int32_t start,
                             std::int32_t progressOffset, std::int32_t progressMax,
                             std::span<const std::uint8_t> data) {
  ProgressChannel& progress = CurrentProgress();
  const ProgressBar bar = ProgressBarInUse();
  progress.SetPosition(bar, 0);
  progress.SetMax(bar, progressMax);
  progress.SetPosition(bar, progressOffset);
  count = std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(data.size()));
  if (OpenUnit(address) != 0) return 0;

  std::int32_t acknowledged = 0;
  MessagePump pump;
  Packet answer{};
  for (std::int32_t offset = 0; offset < count; offset += kMemoryBlockBytes) {
    const auto at = static_cast<std::uint32_t>(start + offset);
    Packet request =
        Request(kPtCommand, address, {0, kCmdWriteMemory, 0, 0, 0, 0, Byte(kMemoryBlockBytes)});
    PutAddress(request.data() + kMemoryAddress, at);
    std::uint8_t* piece = request.data() + kMemoryData;
    const std::int32_t available = std::min(kMemoryBlockBytes, count - offset);
    // Each block goes at full size, and a short final piece is padded with 0xFF.
    std::fill_n(piece, kMemoryBlockBytes, 0xFF);
    std::copy_n(data.begin() + offset, available, piece);
    request[kPktLength] = Byte(kMemoryData + kMemoryBlockBytes + 1);
    if (!Exchange(request, kAnswerDone, address, answer)) return acknowledged;

    // The block at page offset kMemoryPageBytes - kMemoryBlockBytes is the page's last, and it
    // triggers a commit of the page at the address rounded down to a page boundary.
    const bool lastOfPage = at % kMemoryPageBytes == kMemoryPageBytes - kMemoryBlockBytes;
    const bool lastOfWrite = offset + kMemoryBlockBytes >= count;
    if ((lastOfPage || lastOfWrite) &&
        !CommitUnitPage2015(address, static_cast<std::int32_t>(at - at % kMemoryPageBytes))) {
      return acknowledged;
    }
    pump.Tick();
    // Only data bytes count as acknowledged, never the padding, and only after any needed commit
    // has succeeded.
    acknowledged = std::min(offset + kMemoryBlockBytes, count);
    progress.SetPosition(bar, progressOffset + acknowledged);
    if (ProgressCancelled()) break;
  }
  return acknowledged;
}

bool CommitUnitPage2015(std::int32_t address, std::int32_t pageAddress) {
  // A write command with count 0 at a page's address commits that page.
  Packet request = Request(kPtCommand, address, {0, kCmdWriteMemory, 0, 0, 0, 0, 0});
  PutAddress(request.data() + kMemoryAddress, static_cast<std::uint32_t>(pageAddress));
  Packet answer{};
  return Exchange(request, kAnswerDone, address, answer);
}

bool EraseUnitRecordsDirect(std::int32_t address, std::int32_t memSizeCode) {
  ProgressChannel& progress = CurrentProgress();
  const ProgressBar bar = ProgressBarInUse();
  progress.SetPosition(bar, 0);
  progress.SetMax(bar, kProgressEnd + 1);

  Packet request = Request(kPtCommand, address, {0, kCmdEraseRecords});
  Packet answer{};
  if (!Exchange(request, kAnswerDone, address, answer)) {
    progress.Hide();
    platform::ShowMessage(kMsgEraseFailed, platform::MsgKind::Error, platform::mbAbort);
    return false;
  }

  // Larger record memories take longer; the wait allows for that.
  const std::int32_t shift = memSizeCode >= 1 && memSizeCode <= 3 ? memSizeCode : 0;
  const std::uint32_t noted = platform::TickCount();
  for (;;) {
    if (ReadAnyPacket(address, kDirectAnswerMs, answer) && IsProgress(answer)) {
      progress.SetPosition(ProgressBar::Gauge1, ProgressValue(answer));
    }
    // The time estimate only ever moves the gauge forward, while unit progress packets may set it
    // to any value.
    const std::int32_t step = std::min(kProgressEnd, (ElapsedSince(noted) / kEraseStepMs) >> shift);
    if (step > progress.Position(ProgressBar::Gauge1)) {
      progress.SetPosition(ProgressBar::Gauge1, step);
    }
    platform::ProcessMessages();
    if (progress.Position(ProgressBar::Gauge1) >= kProgressEnd || ProgressCancelled()) break;
  }
  // The unit need not report its progress: the answered command and the
  // wait sized for the memory are the erase.
  return true;
}

bool WaitUnitOperation(std::int32_t address) {
  ProgressChannel& progress = CurrentProgress();
  const ProgressBar bar = ProgressBarInUse();
  progress.SetPosition(bar, 0);
  progress.SetMax(bar, kProgressEnd + 1);
  Packet request = Request(kPtCommand, address, {0, kCmdOperationState, 1});
  Packet answer{};

  if (ConnectionMode == cmConfigurator) {
    std::array<std::uint8_t, kFrameBufferSize> frame{};
    // On the bus the request is framed by hand and sent without Exchange, because the loop below
    // collects its replies.
    const std::size_t length = request[kPktLength];
    std::copy_n(request.begin(), length, frame.begin() + kFrameHeaderBusPacket);
    BuildBusFrame(frame, kFrameModePlain, length);
    SendFrame(frame.data());
    const std::uint32_t noted = platform::TickCount();
    std::int32_t lastSet = 0;
    for (;;) {
      if (WaitBusReply(kPtAnswer, address, kOperationReplyMs, answer.data())) {
        if (answer[kPktCommand] == kAnswerOperationDone) return true;
        if (answer[kPktCommand] == kAnswerOperationFailed) return false;
        if (IsProgress(answer)) {
          lastSet = ProgressValue(answer);
          progress.SetPosition(bar, lastSet);
        }
      }
      const std::int32_t step = std::min(kProgressEnd, ElapsedSince(noted) / kOperationStepMs);
      if (step > progress.Position(ProgressBar::Gauge1)) {
        lastSet = step;
        progress.SetPosition(bar, step);
      }
      platform::ProcessMessages();
      // Once the gauge reaches its end or the user cancels, one last wait for the done answer
      // decides the result.
      if (lastSet >= kProgressEnd || ProgressCancelled()) {
        return WaitBusAck(kAnswerOperationDone, address, kOperationReplyMs, answer.data(), true);
      }
    }
  }

  // Other direct links report success without sending anything.
  if (ConnectionMode != cmGatel2015Usb && ConnectionMode != cmBluetooth) return true;
  if (OpenUnit(address) != 0) return false;
  SendBusPacket(request.data(), kFrameModePlain);
  for (;;) {
    // On the direct links, silence for kDirectAnswerMs counts as failure.
    if (!ReadPacket(answer.data(), kDirectAnswerMs)) return false;
    if (IsProgress(answer)) {
      progress.SetPosition(bar, ProgressValue(answer));
      platform::ProcessMessages();
    } else if (answer[kPktType] == kPtAnswer && answer[kPktCommand] == kAnswerOperationDone) {
      return true;
    }
    // A unit that keeps reporting progress must not hold the program for ever.
    if (ProgressCancelled()) return false;
  }
}

bool ConnectBluetooth(const std::string& addressText, bool showErrors) {
  if (addressText.empty()) return false;
  const TDevice* device = BTInquiry().FindDevice(addressText);
  if (!device) {
    if (showErrors) {
      platform::ShowMessage(kMsgBluetoothDeviceNotFound, platform::MsgKind::Error, platform::mbOK);
    }
    return false;
  }
  BTSerialPortBinding& link = BTLink();
  // The link is created on the channel found by the inquiry, and any error text after that counts
  // as failure.
  link.Create(addressText, device->Channel);
  if (!link.ErrorText().empty()) {
    if (showErrors) platform::ShowMessage(link.ErrorText(), platform::MsgKind::Error, platform::mbAbort);
    return false;
  }
  link.Connect();
  // Connecting is followed by a settle pause before the state is read.
  platform::Sleep(kBluetoothSettleMs);
  return link.IsConnected();
}

void CloseBluetoothLink() {
  BTLink().Close();
  platform::Sleep(kBluetoothSettleMs);
}

std::int32_t LinkEchoTest(std::int32_t address, std::int32_t n, std::int32_t deviceType) {
  // The test runs only against a Gatel 2015 unit: over open direct USB, over Bluetooth, or through
  // the configurator.
  const bool direct = (ConnectionMode == cmGatel2015Usb && IsLinkOpen()) ||
                      (ConnectionMode == cmBluetooth && deviceType == dtGatel2015);
  const bool viaConfigurator = ConnectionMode == cmConfigurator && deviceType == dtGatel2015;
  // Through the configurator the packet must also fit its frame.
  const std::int32_t most =
      viaConfigurator ? static_cast<std::int32_t>(kMaxFramedPacketLength - kMinPacketLength)
                      : kMaxEchoBytes;
  // Counts outside 0 to most return kEchoNotSent without sending.
  if ((!direct && !viaConfigurator) || n < 0 || n > most) return kEchoNotSent;

  Packet request = Request(kPtCommand, address, {0, kCmdEcho});
  std::uniform_int_distribution<int> byteValue(0, 255);
  for (std::int32_t i = 0; i < n; ++i) request[kPktData + i] = Byte(byteValue(EchoRandom()));
  request[kPktLength] = Byte(n + kMinPacketLength);
  Packet answer{};
  if (!Exchange(request, kCmdEcho, address, answer)) return kEchoNoAnswer;
  if (answer[kPktLength] != n + static_cast<std::int32_t>(kMinPacketLength)) {
    return kEchoWrongLength;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    // The unit must return each byte plus one, modulo 256: 0xFF comes back as 0x00.
    if (answer[kPktData + i] != Byte(request[kPktData + i] + 1)) return kEchoWrongData;
  }
  return kEchoPassed;
}
