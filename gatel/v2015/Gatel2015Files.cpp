// The Gatel 2015 editor's ".cfg" file: what the configuration controls show,
// saved as typed and loaded back into the controls.
#include <QSpinBox>

#include "gatel/shared/CfgFile.h"
#include "gatel/v2015/Gatel2015CfgKeys.h"
#include "gatel/v2015/Gatel2015Unit.h"

void TGatel2015Form::UlozitButtonClick() {
  SaveCfgFile(*this, kGatel2015CfgKeys);
}

void TGatel2015Form::OtevritButtonClick() {
  OpenCfgFile(*this, kGatel2015CfgKeys, [](const CfgKey& key, const QWidget* control) {
    // A unit's clock correction is set at manufacture: one on screen stays.
    const auto* spin = qobject_cast<const QSpinBox*>(control);
    return key.key == kCfgClockAdjKey && spin && spin->value() != 0;
  });
}
