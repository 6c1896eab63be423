/*
 * Defines CardGridIds, a program-wide list of strings that starts empty.
 */
#include "gatel/CardRecords.h"

std::vector<std::string> CardGridIds;
