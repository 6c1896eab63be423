/*
 * Builds a fresh PN512 reader record from the PN512 field list.
 */
#include "cards/PN512Record.h"

#include "cards/PN512Image.h"

TCteckaPN512 NewCteckaPN512() {
  return NewFieldRecord(PN512Fields());
}
