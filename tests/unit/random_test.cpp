// The program's own pseudo-random integers.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <thread>
#include <vector>

#include "base/random.h"

TEST(Random, StaysWithinBothEndsAndReachesThem) {
  struct Case {
    int low, high;
  };
  for (const Case c : {Case{0, 3}, Case{128, 255}, Case{-5, 5}, Case{7, 7}, Case{3, 0}}) {
    const int low = c.low < c.high ? c.low : c.high;
    const int high = c.low < c.high ? c.high : c.low;
    std::set<int> seen;
    for (int i = 0; i < 20000; ++i) {
      const int v = randomInt(c.low, c.high);
      ASSERT_GE(v, low);
      ASSERT_LE(v, high);
      seen.insert(v);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(high - low + 1)) << c.low << ".." << c.high;
  }
  for (int i = 0; i < 1000; ++i) {
    const int v = randomInt(INT_MIN, INT_MAX);  // the full range must not overflow
    (void)v;
  }
}

TEST(Random, RoughlyUniformOverTheNoiseRange) {
  // 0..10000 in ten bins of 1000 (the last one also holds 10000).
  std::vector<int> bins(10, 0);
  const int draws = 200000;
  for (int i = 0; i < draws; ++i) {
    const int v = randomInt(0, 10000);
    ++bins[v == 10000 ? 9 : v / 1000];
  }
  for (int b : bins) {
    EXPECT_GT(b, draws / 10 * 0.95);
    EXPECT_LT(b, draws / 10 * 1.05);
  }
}

TEST(Random, UnbiasedWhereManyDrawsAreRejected) {
  // Over 3 * 2^30 + 1 values, plain multiply-shift maps four 32-bit inputs
  // to three results in a repeating pattern, so one residue mod 3 would come
  // up half the time. About a quarter of the draws must be rejected and
  // redrawn to keep the three residues equally likely.
  const int64_t range = 3LL * (1LL << 30) + 1;
  const int low = INT_MIN;
  const int high = static_cast<int>(low + range - 1);
  int residues[3] = {0, 0, 0};
  const int draws = 30000;
  for (int i = 0; i < draws; ++i) {
    const int64_t offset = static_cast<int64_t>(randomInt(low, high)) - low;
    ASSERT_GE(offset, 0);
    ASSERT_LT(offset, range);
    ++residues[offset % 3];
  }
  for (int r : residues) {
    EXPECT_GT(r, draws / 3 - 900);
    EXPECT_LT(r, draws / 3 + 900);
  }
}

TEST(Random, ThreadsDrawDifferentSequences) {
  std::vector<int> a(64), b(64);
  std::thread one([&] {
    for (int& v : a) v = randomInt(0, 1 << 30);
  });
  std::thread two([&] {
    for (int& v : b) v = randomInt(0, 1 << 30);
  });
  one.join();
  two.join();
  EXPECT_NE(a, b);
}
