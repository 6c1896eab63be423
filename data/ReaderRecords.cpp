/*
 * Gives the record that a unit added by hand starts with, for the reader interface, the Bluetooth,
 * Quibo and RFID readers and the Halvo unit. Each function hands its kind's field table to
 * NewFieldRecord, so a starting value is changed in that table and not here.
 */
#include "data/ReaderRecords.h"

#include "platform/BuiltInDefaults.h"
#include "data/CteckaBTImage.h"
#include "data/CteckaQuiboImage.h"
#include "data/HalvoImage.h"
#include "data/CteckaRFIDImage.h"
#include "data/RozhraniCteckyImage.h"

namespace {

// 1, 2, ..., N: every byte stays where the reader delivers it.
template <std::size_t N>
std::array<std::int8_t, N> IdentityArrangement() {
  std::array<std::int8_t, N> a{};
  for (std::size_t i = 0; i < N; ++i) a[i] = static_cast<std::int8_t>(i + 1);
  return a;
}

}  // namespace

TRozhraniCtecky NewRozhraniCtecky() {
  return NewFieldRecord(RozhraniFields());
}

TCteckaBT NewCteckaBT() {
  return NewFieldRecord(BTFields());
}

TCteckaQuibo NewCteckaQuibo() {
  return NewFieldRecord(QuiboFields());
}

TCteckaRFID NewCteckaRFID() {
  return NewFieldRecord(CteckaRFIDFields());
}

THalvo NewHalvo() {
  return NewFieldRecord(HalvoFields());
}
