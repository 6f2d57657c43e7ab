#include <gtest/gtest.h>

#include "engine/core/log.h"

// Tests run quietly: the engine log goes to stderr only when a test asks for it.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
