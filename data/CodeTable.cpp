/*
 * Defines both code tables; each starts as 256 zero bytes.
 */
#include "data/CodeTable.h"

CodeTableArray CurrentCodeTable{};
CodeTableArray DefaultCodeTable{};
