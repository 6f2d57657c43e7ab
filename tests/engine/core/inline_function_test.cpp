#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "engine/core/inline_function.h"

namespace sw {
namespace {

using Small = InlineFunction<int(int), 32>;

// A counter that the target owns a share of, so that its copies and its end can be counted.
struct Counting {
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  int operator()(int add) { return *calls += add; }
};
struct Big {
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  std::array<char, 64> pad{};
  int operator()(int add) { return *calls += add; }
};

template <class Target>
class InlineFunctionTest : public ::testing::Test {};
using Targets = ::testing::Types<Counting, Big>;
TYPED_TEST_SUITE(InlineFunctionTest, Targets);

TYPED_TEST(InlineFunctionTest, CopiesMovesAndEndsItsTargetExactlyOnce) {
  EXPECT_EQ(Small::StoresInline<TypeParam>(), (std::is_same_v<TypeParam, Counting>));
  TypeParam target;
  const std::shared_ptr<int> calls = target.calls;
  {
    Small f = target;
    EXPECT_EQ(calls.use_count(), 3);
    EXPECT_EQ(f(2), 2);

    // A copy shares the counter, but is a target of its own.
    Small copy = f;
    EXPECT_EQ(calls.use_count(), 4);
    EXPECT_EQ(copy(3), 5);

    // A move hands the target over and leaves the source empty.
    Small moved = std::move(f);
    EXPECT_FALSE(f);
    EXPECT_EQ(calls.use_count(), 4);
    EXPECT_EQ(moved(1), 6);

    // Assignments end what was held before.
    copy = moved;
    EXPECT_EQ(calls.use_count(), 4);
    copy = std::move(moved);
    EXPECT_FALSE(moved);
    EXPECT_EQ(calls.use_count(), 3);
    const Small& same = copy;
    copy = same;
    EXPECT_EQ(copy(1), 7);
    copy = nullptr;
    EXPECT_FALSE(copy);
    EXPECT_EQ(calls.use_count(), 2);

    f = target;
    EXPECT_EQ(calls.use_count(), 3);
  }
  EXPECT_EQ(calls.use_count(), 2) << "every copy is gone with its holder";
}

TEST(InlineFunction, EmptyCallablesMakeAnEmptyFunction) {
  EXPECT_FALSE(Small());
  EXPECT_FALSE(Small(nullptr));
  EXPECT_FALSE(Small(std::function<int(int)>()));
  int (*none)(int) = nullptr;
  EXPECT_FALSE(Small(none));
  EXPECT_TRUE(Small([](int v) { return v; }));
  EXPECT_EQ(Small(std::function<int(int)>([](int v) { return v * 2; }))(4), 8);
}

TEST(InlineFunction, AMutableTargetKeepsItsStateBetweenCalls) {
  InlineFunction<bool(), 16> countdown = [left = 2]() mutable { return --left == 0; };
  EXPECT_FALSE(countdown());
  EXPECT_TRUE(countdown());
}

}  // namespace
}  // namespace sw
