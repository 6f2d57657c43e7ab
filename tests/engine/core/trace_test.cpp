/*
 * Checks the lines Trace writes to a temporary file, mainly that a brace list of plain fields and
 * a built Trace::Fields give the same text. Tests open the trace, send events, then call Written,
 * which ends the trace and returns the file's text.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "engine/core/time.h"
#include "engine/core/trace.h"

namespace sw {
namespace {

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The exact line expected below holds "t":0.0, so the clock must start from zero.
    Time::Reset();
    path = (std::filesystem::temp_directory_path() /
            ("stackwood-trace-" + std::to_string(getpid()) + ".txt"))
               .string();
  }
  void TearDown() override {
    Trace::Close();
    std::filesystem::remove(path);
  }
  std::string Written() {
    // Closed first so the file is complete when read; TearDown then closes again.
    Trace::Close();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string path;
};

// A list of plain fields is written as the same fields built as JSON are, value kind by kind.
TEST_F(TraceTest, PlainFieldsAreWrittenAsTheirJsonIs) {
  const std::string name = "Pine";
  ASSERT_TRUE(Trace::Open(path, nullptr));
  // 18446744073709551615 fits neither int64_t nor, exactly, a double, so a lossy conversion on one
  // route would show.
  Trace::Event("a", {{"int", -3}, {"big", std::numeric_limits<uint64_t>::max()}});
  Trace::Event("a", Trace::Fields{{"int", -3}, {"big", std::numeric_limits<uint64_t>::max()}});
  Trace::Event("b", {{"float", 0.1f}, {"double", 2.5}, {"flag", false}});
  Trace::Event("b", Trace::Fields{{"float", 0.1f}, {"double", 2.5}, {"flag", false}});
  Trace::Event("c", {{"literal", "start"}, {"text", name}, {"empty", ""}});
  Trace::Event("c", Trace::Fields{{"literal", "start"}, {"text", name}, {"empty", ""}});
  std::istringstream lines(Written());
  std::string first;
  std::string second;
  int pairs = 0;
  while (std::getline(lines, first) && std::getline(lines, second)) {
    EXPECT_EQ(first, second);
    pairs++;
  }
  // An empty file would skip the loop and compare nothing.
  EXPECT_EQ(pairs, 3);
}

TEST_F(TraceTest, NothingIsWrittenWithoutAnOpenTrace) {
  // Must be dropped, not held until Open.
  Trace::Event("lost", {{"id", 1}});
  ASSERT_TRUE(Trace::Open(path, nullptr));
  Trace::Event("kept", {{"id", 2}});
  EXPECT_EQ(Written(), "{\"t\":0.0,\"event\":\"kept\",\"id\":2}\n");
}

}  // namespace
}  // namespace sw
