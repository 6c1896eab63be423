#include "cards/PN512Record.h"

#include <algorithm>
#include <string_view>

#include "platform/BuiltInDefaults.h"

TCteckaPN512 NewCteckaPN512() {
  TCteckaPN512 r;
  r.CodeTable = DefaultCodeTable;
  r.Oznamovat = 7;
  r.TypOznameni = 2;
  r.ZpravaZJednotky = 153;
  r.CasRele = 50;
  r.Hlasitost = 255;
  r.sndAutoOpen = 17;
  r.sndOpen = 21;
  r.sndDenied = 22;
  for (std::size_t i = 0; i < r.Usporadani.size(); ++i) {
    r.Usporadani[i] = static_cast<std::int8_t>(i + 1);
  }
  r.Volby = 1;
  r.DesfireAppID = 1;
  r.DesfireFileNo = 1;
  r.AuthenticationScheme = 170;
  r.AuthenticationKey = 4;
  r.DelkaDat = 16;
  constexpr std::string_view kPevnaCast = "Prumyslova";
  std::copy(kPevnaCast.begin(), kPevnaCast.end(), r.PevnaCast.begin());
  r.Povoleni.fill(255);
  r.Heslo = platform::DefaultPassword();
  r.Popis = "Čtečka PN512";
  return r;
}
