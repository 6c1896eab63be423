// Talking to the Vorlen configurator: reading its coded replies, the waits
// every unit command is built on, and the configurator's own commands.
#pragma once

#include <cstdint>

#include "comm/BusResult.h"
#include "comm/ConfiguratorProtocol.h"

// Set when the configurator reports bus line D shorted; commands then answer
// brLineShort instead of brNoAnswer.
extern bool LineShortFlag;

// Reads one reply into `buffer` (kFrameBufferSize bytes) and returns its code;
// -1 when nothing usable is waiting. Never blocks in binary mode when the
// receive queue is empty.
std::int32_t ReadReply(std::uint8_t* buffer);

// Waits without pumping messages for a reply with the given code.
bool WaitConfiguratorReply(std::int32_t code, std::int32_t timeoutMs, std::uint8_t* buffer);
// Waits for a bus packet of `packetType` (0: any but a busy notice) from
// `unitId` (0: any), pumping messages meanwhile.
bool WaitBusReply(std::int32_t packetType, std::int32_t unitId, std::int32_t timeoutMs,
                  std::uint8_t* packet);
// Waits for the unit's answer (type 7) to `command` (0: any).
bool WaitBusAck(std::int32_t command, std::int32_t unitId, std::int32_t timeoutMs,
                std::uint8_t* packet, bool sendReady);
// Waits for the delivery confirmation of the packet just sent.
bool WaitCheckedReply(std::int32_t timeoutMs, const std::uint8_t* sentPacket);
// Polls for a waiting packet and waits only while replies keep coming.
bool WaitBusReplyPolled(std::int32_t packetType, std::int32_t unitId, std::uint8_t* packet);

// Sends a prepared bus packet (its byte 3 the length; its checksum is set here)
// in a kind-1 frame with the given mode byte; up to 5 tries.
bool SendConfiguratorFrame(std::uint8_t* packet, std::int32_t mode);

BusResult ResetConfigurator();
BusResult SetConfiguratorID(std::int32_t id);
void SwitchConfiguratorMode(std::int32_t mode, bool report);
bool ReadConfiguratorData(std::int32_t address, std::int32_t count, std::uint8_t* data);
bool ReadLineInfo(double& a, double& b, double& c);
bool SetConfiguratorValue(std::int32_t channel, double value);
// Leaves [23, n, card type, n ID bytes] in `buffer` (kFrameBufferSize bytes).
BusResult ReadConfiguratorCard(std::uint8_t* buffer);
// Starts a bus search over first..last without waiting; (0, 0) stops one.
std::int32_t StartBusSearch(std::int32_t first, std::int32_t last);

// Messages of the configurator commands.
inline constexpr char kMsgConfiguratorUnusable[] =
    "Chyba při práci s konfiguračním zařízením\r\nZařízení může být nepřipojeno\r\n"
    "Zkuste prohledat USB zařízení";
inline constexpr char kMsgUnknownReply[] = "Neznámá odpověď (vnitřní chyba):Hardware/PrectiPrikaz:";
