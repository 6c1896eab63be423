// The PN512 reader's fields as one table (its 480-byte FLASH image, the
// editor's controls and checks, its ".Ctecka" and ".seznam" keys, a new
// unit's values) and its image. Standard C++ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "data/PN512Record.h"
#include "data/FieldTable.h"

inline constexpr std::size_t kPN512ImageBytes = 480;
// The reader's bus address; written by "Zapsat", never read into the record.
inline constexpr std::size_t kPN512AddressByte = 256;
// Bytes from here to the end carry no setting.
inline constexpr std::size_t kPN512SettingsEnd = 462;
inline constexpr std::size_t kPN512PermissionRows = 120;

// The sections of ".Ctecka": the captions of the editor's tabs.
inline constexpr char kPN512TabKonfigurace[] = "Konfigurace";
inline constexpr char kPN512TabOtevirani[] = "Otevírání";
inline constexpr char kPN512TabPorovnavani[] = "Porovnávání";
inline constexpr char kPN512TabPristupovyCip[] = "Přístupový čip";
inline constexpr char kPN512TabJednoduchyCip[] = "Jednoduchý čip";
inline constexpr char kPN512TabPrikazyCipu[] = "Příkazy čipu";

const FieldTable<TCteckaPN512>& PN512Fields();

// Every field from bytes 0-255 and 257-461; byte 256 and bytes 462-479 are
// not read, bytes the image does not hold count as 0.
void UnpackPN512Image(TCteckaPN512& record, std::span<const std::uint8_t> image);
// Bytes 0-255 and 257-461 of `image` (480 bytes) from the record; byte 256
// and bytes 462-479 stay as they are.
void PackPN512Image(const TCteckaPN512& record, std::span<std::uint8_t> image);
