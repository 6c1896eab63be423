/*
 * Builds "Courier New" with a fixed-pitch typewriter hint for font matching.
 */
#include "controls/Fonts.h"

QFont CourierNewFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}
