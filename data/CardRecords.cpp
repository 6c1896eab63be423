/*
 * Defines the shared grid of plain hex card IDs declared with the records.
 */
#include "data/CardRecords.h"

std::vector<std::string> CardGridIds;
