#include "readers/ReaderRecords.h"

#include "platform/BuiltInDefaults.h"
#include "readers/CteckaQuiboImage.h"
#include "readers/HalvoImage.h"
#include "readers/RozhraniCteckyImage.h"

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
  TCteckaBT r;
  r.Oznamovat = 7;
  r.ZpravaZJednotky = 153;
  r.CasRele = 50;
  r.OpenCommand = 3;
  r.OpenParam = 1;
  r.CasBT = 5;
  r.Volby = 12;
  r.Heslo = platform::DefaultPassword();
  r.Popis = "Čtečka bluetooth";
  r.BTPin = platform::DefaultBluetoothPin();
  r.BTServices = 128;
  r.CodeTable = DefaultCodeTable;
  return r;
}

TCteckaQuibo NewCteckaQuibo() {
  return NewFieldRecord(QuiboFields());
}

TCteckaRFID NewCteckaRFID() {
  TCteckaRFID r;
  r.Oznamovat = 1;
  r.ZpravaZJednotky = 153;
  r.CasRele = 30;
  r.Volby = 68;
  r.DefaultLED = 16;
  r.sndAutoOpen = 17;
  r.sndOpen = 21;
  r.sndDenied = 22;
  r.PeriodaCtecky = 20;
  r.ZapomenutiKarty = 10;
  r.OpenByteID = 3;
  r.OpenByteValue = 1;
  r.JasModreLED = 255;
  r.Usporadani = IdentityArrangement<kReaderUsporadaniCount>();
  r.Heslo = platform::DefaultPassword();
  r.Popis = "Čtečka RFID";
  r.CodeTable = DefaultCodeTable;
  return r;
}

THalvo NewHalvo() {
  return NewFieldRecord(HalvoFields());
}
