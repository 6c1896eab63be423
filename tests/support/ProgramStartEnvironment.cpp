// Every test process starts with the cipher's defaults in place, as the
// program has them from its start. Without this, a test run on its own saw an
// all-zero default table until the first main window was made, so a unit
// given "the default table" before that held another table than the program.
#include <gtest/gtest.h>

#include "comm/CipherUnit.h"

namespace {

class ProgramStartEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InitCipherDefaults(); }
};

[[maybe_unused]] ::testing::Environment* const kProgramStart =
    ::testing::AddGlobalTestEnvironment(new ProgramStartEnvironment);

}  // namespace
