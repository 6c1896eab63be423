/*
 * Builds a new reader's record from the PN512 table's new-unit values.
 */
#include "data/PN512Record.h"

#include "data/PN512Image.h"

TCteckaPN512 NewCteckaPN512() {
  return NewFieldRecord(PN512Fields());
}
