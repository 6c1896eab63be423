/*
 * Builds the default records of the reader kinds and the Halvo unit. Three kinds take their
 * defaults from their field tables through NewFieldRecord. The RFID reader and Halvo get theirs
 * field by field. Those two also get the platform default password, a description and
 * DefaultCodeTable.
 */
#include "readers/ReaderRecords.h"

#include "platform/BuiltInDefaults.h"
#include "readers/CteckaBTImage.h"
#include "readers/CteckaQuiboImage.h"
#include "readers/RozhraniCteckyImage.h"

namespace {

// 1, 2, ..., N: every byte stays where the reader delivers it.
template <std::size_t N>
std::array<std::int8_t, N> IdentityArrangement() {
  // Value-initialised, so any element the loop did not reach would be zero rather than
  // indeterminate.
  std::array<std::int8_t, N> a{};
  // Positions are one-based: for N = 3 the arrangement is {1, 2, 3}.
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
  // The password is taken from the platform each time a record is made, not fixed here.
  r.Heslo = platform::DefaultPassword();
  r.Popis = "Čtečka RFID";
  r.CodeTable = DefaultCodeTable;
  return r;
}

THalvo NewHalvo() {
  THalvo r;
  r.Oznamovat = 1;
  r.CasZakmitu = 50;
  r.CasReleA = 30;
  r.CasReleB = 30;
  r.Volby = 206;
  r.CasovacA = 10;
  r.CasovacB = 10;
  r.ReleCode = 1;
  r.ReleCodeOK = 1;
  r.PocetOpakovani = 5;
  r.DobaOpakovani = 10;
  r.ReleAlarm = 3;
  r.ReleAlarmDis = 2;
  r.PocetAlarmu = 10;
  r.IDRusiAlarm = 61;
  r.AktivaceAlarmu = 30;
  r.ZapomenoutSirenu = 60;
  r.ReleOpen = 1;
  // Every byte of Code starts at 255.
  r.Code.fill(255);
  r.Heslo = platform::DefaultPassword();
  r.Popis = "Halvo";
  r.TextAlarmu = "Halvo alarm!";
  // A new Halvo record carries the same default table as a new RFID reader.
  r.CodeTable = DefaultCodeTable;
  return r;
}
