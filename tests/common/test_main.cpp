#include <gtest/gtest.h>

#include "tests/common/TestEnv.h"

int main(int argc, char** argv) {
  // Every test runs as a fake user in a temporary folder: nothing here may
  // read or write the real user's files.
  qb::test::TFakeUser user;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
