/*
 * Converts between a reader-interface record and its memory image. The EEPROM holds settings at
 * fixed offsets and the FLASH holds the code table. Both directions walk the same Settings list,
 * so the byte order of the one-byte settings is defined in one place. Unpacking reads missing
 * bytes as zero.
 */
#include "readers/RozhraniCteckyImage.h"

#include <algorithm>
#include <array>
#include <span>

#include "readers/ReaderImage.h"

namespace {

// The one-byte settings from EEPROM byte 1 on, in the record's order.
std::array<std::int32_t*, 18> Settings(TRozhraniCtecky& r) {
  // The order of these 18 pointers is the order of consecutive EEPROM bytes. Reordering them moves
  // fields in both packing and unpacking.
  return {&r.TargetID,       &r.TypCtecky,    &r.Volby,          &r.AutoOpenTime, &r.CasRele,
          &r.sndAutoOpen,    &r.sndOpen,      &r.sndDenied,      &r.DefaultLED,   &r.DatoveLinky,
          &r.PConfig,        &r.CasLimitCtecky, &r.WiegandNextBit, &r.Nahrada,    &r.ZmenaDelky,
          &r.Sifrovani,      &r.PristupZamku, &r.ZpravaZJednotky};
}

}  // namespace

void UnpackRozhraniImage(TRozhraniCtecky& record, const TDevMemory& image) {
  std::vector<std::uint8_t> e = image.EEPROM;
  // A short image is padded with zeros in the copy, so every fixed offset below can be read.
  e.resize(kRozhraniEepromBytes, 0);
  std::size_t offset = kRozhraniFirstSetting;
  for (std::int32_t* field : Settings(record)) *field = e[offset++];
  // Two bytes, low first, counted in units of kRozhraniBitrateUnit. Example: 4 then 1 gives 260
  // units.
  record.Bitrate = (e[kRozhraniBitrate + 1] * 256 + e[kRozhraniBitrate]) * kRozhraniBitrateUnit;
  record.DelkaKlavesnice = e[kRozhraniDelkaKlavesnice];
  record.CasKlavesnice = e[kRozhraniCasKlavesnice];
  record.CasLED = e[kRozhraniCasLED];
  for (std::size_t i = 0; i < record.Usporadani.size(); ++i) {
    record.Usporadani[i] = static_cast<std::int8_t>(e[kRozhraniUsporadani + i]);
  }
  const std::span<const std::uint8_t> bytes(e);
  record.Heslo = UnpackText(bytes.subspan(kRozhraniHeslo, kRozhraniTextBytes));
  record.Popis = UnpackText(bytes.subspan(kRozhraniPopis, kRozhraniTextBytes));
  for (std::size_t i = 0; i < record.CodeTable.size(); ++i) {
    // Table bytes past the end of the FLASH image become 0.
    record.CodeTable[i] = i < image.FLASH.size() ? image.FLASH[i] : 0;
  }
}

TDevMemory PackRozhraniImage(const TRozhraniCtecky& record) {
  TDevMemory image;
  image.EEPROM.assign(kRozhraniEepromBytes, 0);
  std::vector<std::uint8_t>& e = image.EEPROM;
  // Settings takes a non-const record, hence the local copy.
  TRozhraniCtecky copy = record;
  std::size_t offset = kRozhraniFirstSetting;
  // Each setting is stored as its low byte only.
  for (const std::int32_t* field : Settings(copy)) e[offset++] = static_cast<std::uint8_t>(*field);
  // Integer division drops any remainder below one unit, and only the low 16 bits of the quotient
  // are stored.
  const std::int32_t hundreds = record.Bitrate / kRozhraniBitrateUnit;
  e[kRozhraniBitrate] = static_cast<std::uint8_t>(hundreds);
  e[kRozhraniBitrate + 1] = static_cast<std::uint8_t>(hundreds >> 8);
  e[kRozhraniDelkaKlavesnice] = static_cast<std::uint8_t>(record.DelkaKlavesnice);
  e[kRozhraniCasKlavesnice] = static_cast<std::uint8_t>(record.CasKlavesnice);
  e[kRozhraniCasLED] = static_cast<std::uint8_t>(record.CasLED);
  for (std::size_t i = 0; i < record.Usporadani.size(); ++i) {
    e[kRozhraniUsporadani + i] = static_cast<std::uint8_t>(record.Usporadani[i]);
  }
  const std::span<std::uint8_t> bytes(e);
  PackText(bytes.subspan(kRozhraniHeslo, kRozhraniTextBytes), record.Heslo);
  PackText(bytes.subspan(kRozhraniPopis, kRozhraniTextBytes), record.Popis);
  // The FLASH image is exactly the code table, with no padding.
  image.FLASH.assign(record.CodeTable.begin(), record.CodeTable.end());
  return image;
}
