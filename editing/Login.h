// The logins the windows share besides the main window's own: the
// challenge-response login of the readers and the super-mode login.
#pragma once

#include <cstdint>
#include <string>

#include "comm/CipherUnit.h"
#include "comm/ReaderLogin.h"

class QWidget;

inline constexpr char kMsgGettingAccess[] = "Získávám oprávnění";
inline constexpr char kMsgConfigModeFailed[] = "Chyba při inicializaci konfiguračního režimu";
inline constexpr char kMsgChallengeFailed[] = "Chyba při inicializaci náhodného čísla";
inline constexpr char kMsgAccessNoAnswer[] = "Chyba při pokusu o přístup";
inline constexpr char kMsgAccessRefused[] = "Přístup zamítnut";

// Why a reader login failed, in an error box with Abort after `window` was
// enabled and the progress window hidden.
// The login dialog shown modally, with or without its code-table controls;
// true when confirmed.
bool LoginDialogAccepted(bool codeTableControls);

void ShowReaderLoginFailure(ReaderLoginOutcome outcome, QWidget* window);

// The reader's answer: 0 refused or failed, 1 plain session, 2 enciphered.
// On success `outPassword` gets the password and `outKey` the challenge. With
// `showErrors` a failure enables `window`, hides the progress window and says
// why.
std::int32_t RequestReaderAccess(std::int32_t id, const std::string& password, bool showErrors,
                                 QWidget* window, std::string& outPassword,
                                 SessionKeyArray& outKey);

// Super mode for UnitList[index] by the route ConnectionMode and the entry's
// kind select; true when granted. Routes through the configurator and the
// 2015 direct links set AccessStatus to 90 and show it.
bool SuperModeLogin(std::int32_t index);

// The code table of one login of UnitList[index]: the entry's, or the
// default one while the entry's is not known. A table the user loads in the
// login dialog becomes the entry's once the unit grants access; the default
// one never does, so that a read can still fill the entry from the unit.
class LoginCodeTable {
 public:
  explicit LoginCodeTable(std::int32_t index) : index_(index) {}
  // Makes the entry's table (or the default one) current.
  void Load() const;
  // The login dialog, modal, with its table controls enabled or not; true
  // when confirmed.
  bool AskDialog(bool codeTableControls);
  // Access was granted: the entry takes a table chosen in the dialog.
  void Granted() const;

 private:
  std::int32_t index_;
  bool chosen_ = false;
};
