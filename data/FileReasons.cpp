/*
 * Turns a platform file failure into a short Czech clause. A system failure looks up its error
 * number in a fixed table of common errno values, and every other fault kind maps straight to a
 * clause. A too-large file reuses the EFBIG entry, so both ways of reaching that fault read alike.
 */
#include "data/FileReasons.h"

#include <cerrno>
#include <utility>

namespace {

// The system's reasons a user meets with files; the rest give their number.
constexpr std::pair<int, const char*> kSystemReasons[] = {
    {ENOENT, "soubor nebo složka neexistuje"},
    {ENOTDIR, "část cesty není složka"},
    {EACCES, "přístup odepřen"},
    {EPERM, "operace není povolena"},
    {EROFS, "systém souborů je jen pro čtení"},
    {ENOSPC, "na disku není místo"},
    {EDQUOT, "překročena disková kvóta"},
    {EISDIR, "je to složka"},
    {EFBIG, "soubor je příliš velký"},
    {EIO, "chyba vstupu/výstupu"},
    {ENAMETOOLONG, "jméno souboru je příliš dlouhé"},
    {ELOOP, "příliš mnoho symbolických odkazů za sebou"},
    {EEXIST, "soubor již existuje"},
    {ETXTBSY, "soubor je používán"},
    {EMFILE, "příliš mnoho otevřených souborů"},
    {ENFILE, "příliš mnoho otevřených souborů"},
};

// Linear scan where the first matching entry wins, so EMFILE and ENFILE share one clause. A number
// missing from the table, for example 9999, gives "systémová chyba č. 9999".
std::string SystemReason(int number) {
  for (const auto& [err, reason] : kSystemReasons) {
    if (err == number) return reason;
  }
  return "systémová chyba č. " + std::to_string(number);
}

}  // namespace

// kNone breaks out of the switch rather than returning, so it shares the final fallback with any
// value outside the listed enumerators.
std::string FileReason(const platform::FileFailure& failure) {
  using platform::FileFault;
  switch (failure.fault) {
    case FileFault::kSystem:
      return SystemReason(failure.number);
    case FileFault::kNotRegular:
      return "není to obyčejný soubor";
    case FileFault::kTooLarge:
      return SystemReason(EFBIG);
    case FileFault::kKeptChanging:
      return "soubor se během ukládání stále měnil";
    case FileFault::kNotPutBack:
      return "na jeho místo se během ukládání dostalo něco, co není obyčejný soubor, a to nešlo "
             "vrátit zpět";
    case FileFault::kNone:
      break;
  }
  return "neznámá chyba";
}
