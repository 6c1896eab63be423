// The fields of the ";"-separated card and records files: a field written
// between quotes loses them, any other field is taken as it stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/CsvFiles.h"

namespace {

struct LineCase {
  const char* line;
  std::vector<std::string> fields;
};

void ExpectFields(const LineCase& c) {
  SCOPED_TRACE(c.line);
  EXPECT_EQ(CsvFieldCount(c.line), c.fields.size());
  for (std::size_t i = 0; i < c.fields.size(); ++i) {
    EXPECT_EQ(CsvField(c.line, i + 1), c.fields[i]) << "field " << i + 1;
  }
  EXPECT_EQ(CsvField(c.line, c.fields.size() + 1), "") << "a missing field is empty";
}

TEST(CsvFields, AQuotedFieldLosesItsQuotesAndKeepsItsSemicolons) {
  const LineCase cases[] = {
      {"MiFare 1k;0A0B0C0D;\"Novák; Jiří\"", {"MiFare 1k", "0A0B0C0D", "Novák; Jiří"}},
      {"\"Karel \"\"Kája\"\" Dvořák\";01", {"Karel \"Kája\" Dvořák", "01"}},
      {"\"a;b\";\"c\"\"\";d", {"a;b", "c\"", "d"}},
      {"Karta;\"0102\";Jan", {"Karta", "0102", "Jan"}},
      {"\";\"", {";"}},
      {"\"\"\"\"", {"\""}},
      {"\"\";\"\"", {"", ""}},
      {"\";;;\";x;", {";;;", "x", ""}},
  };
  for (const LineCase& c : cases) ExpectFields(c);
}

// Files that quote nothing: a quote that does not open and close a whole
// field is a character of the field.
TEST(CsvFields, AnUnquotedLineReadsAsItAlwaysDid) {
  const LineCase cases[] = {
      {"Karta;0102030405;Jan", {"Karta", "0102030405", "Jan"}},
      {"a;;b;", {"a", "", "b", ""}},
      {"", {""}},
      {";", {"", ""}},
      {"Jan \"Honza\" Novák;01", {"Jan \"Honza\" Novák", "01"}},
      {"\"Honza\" Novák;01", {"\"Honza\" Novák", "01"}},
      {"\"Novák;Jiří", {"\"Novák", "Jiří"}},
      {"Karta;\"0102;Jan\"x", {"Karta", "\"0102", "Jan\"x"}},
      {"\"a\"\"b;c", {"\"a\"\"b", "c"}},
      {"\"", {"\""}},
  };
  for (const LineCase& c : cases) ExpectFields(c);
}

// Reading by lines leaves no LF in a line, but may leave a CR: it reads as the
// space the writers make of it.
TEST(CsvFields, ACarriageReturnLeftInALineReadsAsASpace) {
  const LineCase cases[] = {
      {"\"a\rb\";c\rd;\r", {"a b", "c d", " "}},
      {"\r\r;x", {"  ", "x"}},
  };
  for (const LineCase& c : cases) ExpectFields(c);
}

TEST(CsvFields, WhatTheWriterQuotesComesBackWhole) {
  for (const char* text :
       {"Novák; Jiří", "Karta \"A\"", "\"", ";", "\";\"", "Jiří Novák", "", "\"Pepa\" Novák"}) {
    SCOPED_TRACE(text);
    const std::string line = CsvFieldText(text) + ";" + CsvFieldText(text);
    EXPECT_EQ(CsvFieldCount(line), 2u);
    EXPECT_EQ(CsvField(line, 1), text);
    EXPECT_EQ(CsvField(line, 2), text);
  }
}

}  // namespace
