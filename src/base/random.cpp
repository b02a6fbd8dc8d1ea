// Pseudo-random numbers: xoshiro256** per thread, seeded through splitmix64.
#include "base/random.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace {

struct RandomState {
  uint64_t s[4];
  int seeded;
};

thread_local RandomState randomState = {{0, 0, 0, 0}, 0};
std::atomic<uint64_t> seedCounter{0};

// Steps a splitmix64 sequence; used to spread one seed over the whole state.
uint64_t splitMix(uint64_t& x) {
  x += 0x9E3779B97F4A7C15ULL;
  uint64_t z = x;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Seeds the calling thread's generator from the high-resolution clock, a
// process-wide counter (two threads starting in the same tick differ) and the
// address of the thread's state.
void seedRandom(RandomState& r) {
  const uint64_t ticks = static_cast<uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  const uint64_t steady = static_cast<uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  uint64_t x = ticks ^ rotl(steady, 21) ^ rotl(seedCounter.fetch_add(1) * 0xD1B54A32D192ED03ULL, 7) ^
               static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&r));
  for (int i = 0; i < 4; ++i) r.s[i] = splitMix(x);
  r.seeded = 1;
}

// Next 64 random bits of the calling thread's generator.
uint64_t nextRandom() {
  RandomState& r = randomState;
  if (!r.seeded) seedRandom(r);
  uint64_t* s = r.s;
  const uint64_t result = rotl(s[1] * 5, 7) * 9;
  const uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = rotl(s[3], 45);
  return result;
}

}  // namespace

int randomInt(int low, int high) {
  if (low > high) {
    const int t = low;
    low = high;
    high = t;
  }
  const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;  // 1..2^32
  // Multiply-shift on 32 random bits, rejecting the few values that would
  // make some results more likely than others. Those all have a low half
  // below range, so the division for the exact limit (2^32 mod range) is only
  // needed in that rare case.
  uint64_t product = (nextRandom() >> 32) * range;
  if ((product & 0xFFFFFFFFULL) < range) {
    const uint64_t threshold = ((1ULL << 32) - range) % range;
    while ((product & 0xFFFFFFFFULL) < threshold) product = (nextRandom() >> 32) * range;
  }
  return static_cast<int>(static_cast<int64_t>(low) + static_cast<int64_t>(product >> 32));
}
