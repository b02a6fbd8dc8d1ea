// Built-in sound table and the text form of parameter blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sound/soundtable.h"

namespace {

// The sounds as numbers: shape, the 23 float fields in block order (each the
// float nearest to the two-decimal number), sub-sample count and rate index.
// The texts in the program are generated from this table; the test below
// re-derives them.
struct SoundRow {
  // Must equal the preset name at the same position exactly. The lookup behind these names is
  // case-sensitive, so the capitals count too.
  const char* name;
  // Copied unchanged into waveShape, so the number has to match the Wave constants: the first row
  // stores 1, which decodes as WaveSawtooth.
  int shape;
  // Position i goes to synthFloat(p, i), so the order here is the block order and a swapped pair
  // would still compile. Position 0 is baseFrequency (0.51 for Alarm 1) and position 1 is
  // frequencyLimit, which is zero in every row but Notification 2.
  float values[23];
  // Narrowed to int8_t when the row becomes a block; the rows stay within 4 to 15, which
  // RatesAndFrequencyLimits checks on the decoded texts.
  int subSampleCount;
  // An index for sampleRateForIndex, not a rate in hertz: 5 gives 44100 and 3 gives 22050.
  int rateIndex;
};

// Row order is part of the contract. Row i is compared with built-in sound i, and the tests below
// use fixed positions such as 24, 28, 31, 32 and 38. A row inserted in the middle shifts those
// numbers and the position DefaultBuiltinSound has to name.
const SoundRow soundRows[] = {
    {"Alarm 1", 1, {0.51f, 0.0f, -0.05f, 0.04f, 0.56f, 0.0f, -0.03f, -0.53f, 0.45f, 0.0f, 0.62f, 0.70f, 0.40f, -0.11f, 0.99f, -0.01f, 0.09f, 0.0f, -0.21f, 0.80f, 0.44f, -0.65f, -0.69f}, 7, 5},
    {"Alarm 2", 0, {0.54f, 0.0f, 0.0f, 0.0f, -0.73f, 0.0f, -0.47f, -0.42f, 0.79f, -0.46f, 0.26f, 0.80f, 0.05f, 0.56f, 0.98f, 0.02f, 0.08f, -0.07f, -0.45f, 0.35f, -0.03f, 0.50f, 0.50f}, 4, 5},
    {"Alarm 3", 0, {0.33f, 0.0f, 0.02f, -0.03f, -0.68f, 0.09f, 0.0f, -0.81f, -0.66f, 0.08f, 0.44f, 0.53f, 0.0f, -0.55f, 0.87f, 0.68f, 0.0f, -0.13f, 0.01f, 0.47f, 0.34f, 0.63f, -0.19f}, 11, 5},
    {"Alarm siren 1", 1, {0.42f, 0.0f, 0.02f, 0.04f, -0.43f, 0.0f, -0.02f, -0.95f, -0.71f, 0.07f, 0.95f, -0.67f, 0.0f, 0.05f, 0.28f, -0.01f, 0.20f, 0.0f, 0.64f, 0.17f, -0.64f, 0.83f, 0.31f}, 15, 5},
    {"Alarm siren 2", 1, {0.48f, 0.0f, 0.05f, 0.14f, 0.51f, 0.12f, 0.12f, -0.96f, -0.20f, 0.0f, 0.61f, 0.10f, 0.16f, -0.54f, 0.41f, 0.0f, 0.66f, -0.07f, 0.0f, 0.54f, 0.02f, -0.13f, 0.90f}, 12, 5},
    {"Alarm siren 3", 0, {0.33f, 0.0f, -0.16f, 0.0f, 0.31f, -0.06f, -0.26f, 0.0f, -0.68f, 0.0f, 0.89f, -0.05f, 0.20f, -0.12f, 0.99f, 0.01f, 0.04f, -0.75f, 0.30f, 0.76f, -0.44f, -0.61f, 0.53f}, 15, 5},
    {"Alarm siren 4", 1, {0.49f, 0.0f, 0.0f, 0.0f, 0.06f, -0.28f, -0.11f, -0.52f, 0.07f, -0.75f, 0.55f, -0.59f, 0.15f, 0.15f, 0.99f, 0.01f, 0.0f, 0.0f, -0.16f, -0.20f, 0.18f, 0.34f, -0.11f}, 7, 5},
    {"Alarm siren 5", 0, {0.20f, 0.0f, 0.0f, 0.01f, -0.83f, 0.02f, -0.90f, 0.15f, 0.19f, -0.74f, 0.37f, 0.99f, 0.11f, 0.39f, 0.85f, 0.44f, 0.0f, 0.0f, -0.09f, 0.46f, -0.15f, 0.27f, 0.73f}, 14, 5},
    {"Alarmclock 1", 0, {0.69f, 0.0f, 0.0f, 0.0f, 0.33f, -0.14f, 0.0f, 0.40f, -0.39f, 0.03f, 0.82f, 0.09f, 0.61f, 0.13f, 0.99f, 0.05f, 0.11f, -0.85f, -0.05f, 0.0f, 0.63f, 0.78f, 0.93f}, 4, 5},
    {"Alarmclock 2", 2, {0.47f, 0.0f, -0.01f, 0.04f, -0.48f, 0.04f, -0.22f, 0.29f, 0.73f, -0.98f, 0.63f, -0.45f, -0.01f, -0.82f, 0.99f, 0.30f, 0.0f, -0.40f, 0.29f, -0.03f, -0.01f, 0.13f, 0.83f}, 14, 5},
    {"Annoying 1", 0, {0.47f, 0.0f, -0.02f, 0.01f, 0.21f, 0.90f, 0.69f, 0.78f, 0.42f, 0.15f, 0.99f, 0.20f, 0.47f, -0.61f, 0.97f, 0.01f, 0.01f, 0.37f, 0.0f, -0.67f, 0.04f, -0.87f, 0.73f}, 9, 5},
    {"Annoying 2", 1, {-0.35f, 0.0f, 0.0f, 0.08f, -0.20f, -0.09f, -0.84f, -0.80f, 0.69f, -0.03f, 0.99f, -0.66f, 0.14f, -0.53f, 0.88f, 0.05f, -0.02f, -0.06f, -0.82f, -0.91f, 0.86f, 0.55f, -0.86f}, 10, 5},
    {"Annoying 3", 0, {0.37f, 0.0f, -0.39f, 0.51f, 0.54f, -0.01f, 0.74f, 0.99f, 0.67f, 0.05f, 0.54f, -0.26f, 0.05f, 0.68f, 0.67f, 0.0f, 0.05f, 0.0f, -0.16f, 0.0f, 0.95f, -0.59f, 0.33f}, 7, 5},
    {"Annoying 4", 0, {0.60f, 0.0f, 0.0f, 0.71f, -0.56f, -0.09f, 0.09f, -0.74f, 0.99f, 0.0f, 0.96f, 0.23f, 0.04f, -0.05f, 0.99f, 0.0f, 0.07f, 0.0f, 0.99f, 0.04f, 0.94f, -0.20f, -0.61f}, 4, 5},
    {"Beep 1", 0, {0.95f, 0.0f, 0.0f, 0.0f, -0.22f, 0.0f, -0.08f, 0.90f, 0.14f, 0.01f, 0.22f, 0.02f, 0.35f, 0.82f, 0.96f, -0.19f, 0.0f, 0.03f, 0.18f, 0.0f, -0.14f, -0.76f, 0.71f}, 10, 5},
    {"Beep 2", 2, {0.84f, 0.0f, 0.01f, -0.01f, 0.28f, -0.04f, -0.01f, -0.14f, 0.39f, -0.02f, 0.15f, 0.09f, 0.11f, 0.48f, 0.14f, 0.12f, 0.15f, 0.46f, 0.03f, 0.03f, -0.56f, 0.59f, -0.36f}, 12, 5},
    {"Beep soft 1", 2, {0.38f, 0.0f, 0.0f, 0.03f, -0.38f, 0.11f, -0.61f, 0.20f, 0.94f, -0.06f, 0.21f, 0.31f, 0.03f, -0.12f, 0.99f, -0.01f, 0.0f, 0.48f, -0.08f, 0.0f, 0.72f, 0.31f, 0.33f}, 4, 5},
    {"Beep soft 2", 2, {0.42f, 0.0f, -0.18f, 0.02f, -0.06f, 0.80f, 0.0f, -0.33f, 0.34f, 0.0f, 0.05f, 0.94f, 0.57f, -0.12f, 0.68f, -0.25f, 0.03f, -0.03f, -0.24f, -0.08f, 0.95f, -0.76f, 0.35f}, 7, 5},
    {"Beep soft 3", 2, {0.51f, 0.0f, 0.0f, 0.0f, 0.07f, 0.01f, 0.0f, 0.74f, -0.23f, -0.08f, 0.64f, -0.71f, 0.57f, 0.37f, 0.41f, -0.01f, 0.23f, 0.13f, 0.37f, 0.0f, -0.34f, -0.61f, 0.76f}, 5, 5},
    {"Bird 1", 1, {0.95f, 0.0f, -0.12f, -0.04f, 0.93f, -0.65f, 0.0f, -0.45f, 0.32f, 0.11f, 0.31f, 0.27f, 0.01f, -0.60f, 0.34f, -0.06f, 0.15f, 0.0f, 0.05f, 0.01f, 0.01f, -0.64f, -0.96f}, 10, 5},
    {"Bird 2", 0, {0.71f, 0.0f, 0.0f, -0.03f, 0.44f, 0.83f, 0.27f, 0.32f, 0.90f, -0.02f, 0.86f, 0.27f, 0.09f, -0.19f, 0.29f, 0.01f, 0.38f, 0.03f, -0.15f, 0.67f, 0.14f, 0.06f, -0.88f}, 11, 5},
    {"Bird 3", 0, {0.68f, 0.0f, 0.0f, -0.08f, -0.07f, 0.0f, 0.16f, -0.04f, -0.08f, 0.26f, 0.42f, -0.24f, 0.0f, 0.84f, 0.99f, -0.24f, 0.12f, -0.31f, 0.08f, 0.0f, 0.0f, -0.86f, -0.23f}, 15, 5},
    {"Deep bass 1", 2, {0.13f, 0.0f, 0.11f, 0.05f, -0.27f, 0.78f, -0.01f, -0.79f, -0.41f, 0.91f, 0.99f, 0.64f, 0.14f, 0.14f, 0.88f, 0.01f, 0.03f, -0.03f, -0.14f, 0.42f, 0.84f, 0.07f, -0.69f}, 6, 5},
    {"Deep bass 2", 2, {0.16f, 0.0f, 0.10f, 0.02f, 0.35f, -0.14f, -0.81f, -0.93f, -0.84f, 0.0f, 0.91f, 0.35f, 0.36f, -0.35f, 0.81f, -0.10f, 0.92f, -0.56f, -0.08f, 0.43f, 0.41f, -0.60f, -0.45f}, 7, 5},
    {"Deep bass 3", 2, {0.26f, 0.0f, -0.15f, -0.33f, -0.58f, -0.16f, 0.07f, -0.96f, 0.39f, -0.01f, 0.39f, -0.44f, 0.10f, -0.11f, 0.99f, -0.80f, 0.0f, 0.36f, -0.28f, 0.32f, -0.89f, -0.82f, 0.44f}, 9, 3},
    {"Deep bass 4", 2, {0.18f, 0.0f, 0.0f, 0.15f, 0.13f, 0.06f, -0.18f, 0.71f, -0.81f, 0.0f, 0.39f, 0.21f, 0.0f, 0.23f, 0.95f, 0.08f, 0.07f, 0.0f, -0.59f, 0.62f, -0.94f, -0.31f, -0.09f}, 4, 5},
    {"Effect 1", 0, {0.11f, 0.0f, -0.02f, 0.0f, 0.94f, -0.13f, 0.03f, 0.25f, -0.33f, -0.83f, 0.25f, -0.37f, 0.07f, -0.31f, 0.47f, -0.02f, 0.0f, 0.33f, -0.30f, 0.11f, -0.43f, -0.20f, 0.81f}, 9, 5},
    {"Effect 2", 2, {0.99f, 0.0f, 0.0f, 0.0f, 0.99f, -0.70f, 0.89f, 0.70f, -0.40f, 0.65f, 0.61f, 0.45f, 0.32f, 0.54f, 0.67f, 0.0f, 0.24f, 0.0f, -0.08f, -0.38f, 0.69f, 0.87f, -0.54f}, 4, 5},
    {"Effect 3", 1, {0.99f, 0.0f, -0.01f, -0.17f, 0.06f, -0.23f, -0.04f, 0.37f, 0.70f, 0.0f, 0.46f, -0.39f, 0.54f, 0.47f, 0.77f, 0.75f, 0.0f, 0.09f, -0.20f, -0.15f, 0.89f, 0.04f, 0.93f}, 15, 3},
    {"Effect 4", 2, {0.55f, 0.0f, 0.0f, 0.0f, -1.0f, -0.03f, 0.20f, -0.49f, -0.54f, -0.19f, 0.53f, 0.76f, 0.21f, -0.32f, 0.99f, -0.24f, 0.49f, -0.01f, -0.96f, 0.19f, 0.06f, 0.21f, 0.05f}, 4, 5},
    {"Notification 1", 2, {0.51f, 0.0f, -0.06f, 0.06f, -0.92f, 0.46f, -0.10f, -0.67f, 0.42f, 0.0f, 0.09f, 0.95f, 0.19f, -0.58f, 0.63f, -0.74f, 0.0f, 0.0f, 0.23f, -0.68f, 0.35f, 0.59f, 0.36f}, 7, 5},
    {"Notification 2", 2, {0.34f, -0.62f, 0.02f, 0.01f, 0.17f, 0.65f, -0.09f, 0.37f, -0.38f, 0.03f, 0.46f, -0.50f, 0.62f, -0.42f, 0.58f, -0.45f, 0.17f, 0.24f, -0.42f, 0.27f, -0.35f, 0.54f, 0.61f}, 4, 5},
    {"Notification 3", 2, {0.50f, 0.0f, 0.0f, -0.17f, 0.48f, 0.01f, -0.04f, -0.05f, 0.72f, -0.01f, 0.49f, -0.46f, 0.03f, -0.71f, 0.99f, 0.79f, 0.01f, -0.21f, -0.85f, 0.99f, 0.68f, -0.41f, -0.93f}, 4, 3},
    {"Shrill 1", 0, {0.68f, 0.0f, 0.02f, 0.0f, -0.42f, 0.0f, -0.49f, -0.17f, 0.98f, -0.89f, 0.76f, 0.42f, 0.46f, 0.35f, 0.96f, 0.89f, 0.93f, 0.0f, 0.63f, 0.93f, 0.19f, -0.92f, 0.62f}, 7, 5},
    {"Shrill 2", 1, {0.62f, 0.0f, 0.0f, -0.87f, 0.57f, 0.0f, 0.03f, 0.58f, 0.83f, -0.05f, 0.01f, 0.72f, 0.05f, -0.16f, 0.53f, 0.32f, -0.01f, 0.0f, 0.02f, -0.01f, 0.86f, -0.73f, -0.42f}, 15, 5},
    {"Thunderstorm", 3, {0.11f, 0.0f, 0.03f, 0.19f, -0.97f, 0.01f, 0.13f, 0.91f, -0.26f, -0.48f, 0.99f, -0.10f, 0.03f, -0.87f, 0.66f, -0.11f, 0.0f, 0.0f, 0.22f, 0.0f, -0.05f, 0.88f, -0.63f}, 8, 5},
    {"Wind", 3, {0.39f, 0.0f, 0.11f, 0.0f, 0.84f, 0.98f, -0.40f, 0.93f, 0.71f, -0.52f, 0.47f, 0.68f, 0.01f, 0.97f, 0.19f, 0.0f, 0.01f, 0.01f, -0.08f, 0.01f, -0.18f, 0.94f, -0.08f}, 6, 5},
    {"Windy Train", 3, {0.51f, 0.0f, -0.07f, 0.98f, 0.04f, -0.35f, -0.84f, -0.03f, 0.20f, -0.32f, 0.59f, 0.88f, 0.16f, -0.87f, 0.29f, -0.06f, 0.02f, -0.04f, -0.67f, 0.73f, 0.16f, 0.11f, -0.29f}, 4, 5},
    {"Zapp", 2, {0.11f, 0.0f, 0.09f, 0.34f, -0.86f, -0.89f, 0.78f, -0.76f, 0.69f, -0.13f, 0.39f, 0.06f, 0.07f, -0.39f, 0.83f, 0.0f, 0.05f, 0.13f, 0.0f, 0.44f, 0.07f, -0.37f, 0.76f}, 15, 5},
};

// Turns a row into the parameter block that encodeSynthParams takes. A row fills the whole packed
// block: 4 bytes of shape, 23 floats of 4 bytes and 2 single bytes make 4 + 92 + 2 = 98.
SynthParams paramsOfRow(const SoundRow& row) {
  SynthParams p;
  // Starts from zero bytes so that nothing in the struct is indeterminate, not even padding
  // between its fields.
  std::memset(&p, 0, sizeof p);
  p.waveShape = row.shape;
  // synthFloat gives a reference to the float at that position, so this assignment writes into the
  // block. SynthFloatCount must not exceed the 23 values of a row.
  for (int i = 0; i < SynthFloatCount; ++i) synthFloat(p, i) = row.values[i];
  p.subSampleCount = static_cast<int8_t>(row.subSampleCount);
  p.sampleRateIndex = static_cast<int8_t>(row.rateIndex);
  return p;
}

// Converts each char to uint8_t, so a negative char such as '\xff' becomes 255 on platforms where
// char is signed. A literal passed here ends at its first NUL, so test bytes must not contain one.
std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace

// Encodes each row and compares it with the stored text, so a change to a number, to the field
// order or to the encoding shows up as a mismatch on the sounds concerned.
TEST(SoundTable, TextsAreGeneratedFromTheNumbers) {
  // The entry already in the vector shows that buildSoundTable replaces the contents. If it
  // appended, the vector would hold 40 entries instead of 39.
  std::vector<SoundPreset> sounds = {{"left over", "x"}};
  buildSoundTable(sounds);
  // Stops the test on a wrong size, because the loop below indexes soundRows with positions taken
  // from sounds.
  ASSERT_EQ(sounds.size(), std::size(soundRows));
  ASSERT_EQ(sounds.size(), static_cast<size_t>(BuiltinSoundCount));
  std::string generated;
  for (size_t i = 0; i < sounds.size(); ++i) {
    const std::string text = encodeSynthParams(paramsOfRow(soundRows[i]));
    // Collects the line for every sound, matching or not. The checks below are EXPECTs so that the
    // loop runs on after a mismatch and the printed table is complete.
    generated += "    {\"" + std::string(soundRows[i].name) + "\", \"" + text + "\"},\n";
    EXPECT_EQ(sounds[i].name, soundRows[i].name) << i;
    EXPECT_EQ(sounds[i].paramsText, text) << sounds[i].name;
  }
  // On a mismatch, these are the lines for the table in soundtable.cpp.
  if (HasFailure()) std::printf("%s", generated.c_str());
}

TEST(SoundTable, Alarm1TextIsTheKnownOne) {
  // A literal that does not pass through encodeSynthParams, so this test also notices when encoder
  // and decoder change together in a way that still round-trips.
  const std::string alarm1 =
      "AQAAAFyPAj8AAAAAzcxMvQrXIz0pXA8/AAAAAI/C9bwUrge/ZmbmPgAAAABSuB4/MzMzP83MzD6uR+G9pHB9PwrXI7zsUbg9AAAAAD0KV77"
      "NzEw/rkfhPmZmJr/XozC/BwU=";
  EXPECT_EQ(builtinSounds()[0].name, "Alarm 1");
  EXPECT_EQ(builtinSounds()[0].paramsText, alarm1);
  const SynthParams p = decodeSynthParams(alarm1);
  EXPECT_EQ(p.waveShape, WaveSawtooth);
  // Exact comparison is right here: the block stores the float nearest to 0.51, and decoding has
  // to return the same bits.
  EXPECT_EQ(p.baseFrequency, 0.51f);
  EXPECT_EQ(p.subSampleCount, 7);
  EXPECT_EQ(p.sampleRateIndex, 5);
}

TEST(SoundTable, EveryTextDecodesTo98BytesAndBack) {
  for (const SoundPreset& sound : builtinSounds()) {
    // Base64 turns 3 bytes into 4 characters. 98 bytes are 32 full groups and 2 bytes over, so 33
    // groups give 132 characters.
    EXPECT_EQ(sound.paramsText.size(), 132u) << sound.name;
    // The 2 leftover bytes need a single '=' as the last character. find reports the first one, so
    // position 131 also rules out padding further forward.
    EXPECT_EQ(sound.paramsText.find('='), 131u) << sound.name;
    const std::vector<uint8_t> block = decodeBase64(sound.paramsText);
    ASSERT_EQ(block.size(), static_cast<size_t>(SynthBlockSize)) << sound.name;
    // This round trip covers only the Base64 layer; the next one goes through the struct as well
    // and would reveal a field that packing or unpacking loses.
    EXPECT_EQ(encodeBase64(block.data(), block.size()), sound.paramsText) << sound.name;
    EXPECT_EQ(encodeSynthParams(decodeSynthParams(sound.paramsText)), sound.paramsText) << sound.name;
  }
}

TEST(SoundTable, RatesAndFrequencyLimits) {
  for (int i = 0; i < BuiltinSoundCount; ++i) {
    const SynthParams p = decodeSynthParams(builtinSounds()[i].paramsText);
    // These positions are the rows of soundRows with rate index 3.
    const int slow = i == 24 || i == 28 || i == 32;  // Deep bass 3, Effect 3, Notification 3
    EXPECT_EQ(p.sampleRateIndex, slow ? 3 : 5) << i;
    if (i == 31) {
      EXPECT_LT(p.frequencyLimit, 0.0f);  // Notification 2: never ends the sound early
    } else {
      EXPECT_EQ(p.frequencyLimit, 0.0f) << i;
    }
    // The range holds for the stored sounds only; the generator also has to cope with counts
    // outside it.
    EXPECT_GE(p.subSampleCount, 4) << i;
    EXPECT_LE(p.subSampleCount, 15) << i;
  }
  EXPECT_EQ(builtinSounds()[DefaultBuiltinSound].name, "Notification 1");
  // Zapp is the last of 39 sounds, hence 38. The lookup compares case and reports -1 for an
  // unknown or empty name, so callers must check before indexing.
  EXPECT_EQ(findBuiltinSound("Zapp"), 38);
  EXPECT_EQ(findBuiltinSound("zapp"), -1);
  EXPECT_EQ(findBuiltinSound(""), -1);
}

TEST(SoundTable, Base64) {
  struct Case {
    const char* bytes;
    const char* text;
  };
  // The first seven cases cover lengths with remainders 0, 1 and 2, thus no, two or one padding
  // character. The last two reach the end of the alphabet: ff fe fd splits into the six-bit values
  // 63, 63, 59, 61, giving "//79", and fb ef into 62, 62, 60, giving "++8=".
  const Case cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"},
                        {"\xfb\xef", "++8="}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = bytesOf(c.bytes);
    // For the empty case data() may be null, so the encoder has to go by the size of 0 and read
    // nothing.
    EXPECT_EQ(encodeBase64(bytes.data(), bytes.size()), c.text) << c.text;
    EXPECT_EQ(decodeBase64(c.text), bytes) << c.text;
  }
  // Decoding stops at the padding or at the first character outside the alphabet.
  EXPECT_EQ(decodeBase64("Zm9v YmFy"), bytesOf("foo"));
  // Text after the padding is not taken up as a second block: only the first group counts.
  EXPECT_EQ(decodeBase64("Zg==Zm9v"), bytesOf("f"));
}

TEST(SoundTable, DecodeFillsMissingBytesWithZeroAndIgnoresExtra) {
  const SynthParams alarm1 = decodeSynthParams(builtinSounds()[0].paramsText);
  uint8_t block[SynthBlockSize];
  // Gives the raw bytes of a known sound, which the two halves of this test then cut short and
  // lengthen.
  packSynthParams(alarm1, block);

  // Only the first 8 bytes: shape and base frequency; the rest is zero.
  const SynthParams shortened = decodeSynthParams(encodeBase64(block, 8));
  // Four bytes of shape and four of base frequency survive the cut. The fields checked after them
  // lie past byte 8 and must read as zero rather than as leftover memory.
  EXPECT_EQ(shortened.waveShape, alarm1.waveShape);
  EXPECT_EQ(shortened.baseFrequency, alarm1.baseFrequency);
  EXPECT_EQ(shortened.decayTime, 0.0f);
  EXPECT_EQ(shortened.subSampleCount, 0);
  EXPECT_EQ(shortened.sampleRateIndex, 0);
  // An empty text is no error: it decodes to a block of zeros.
  const SynthParams empty = decodeSynthParams("");
  EXPECT_EQ(empty.waveShape, 0);
  EXPECT_EQ(empty.arpeggioStep, 0.0f);

  // Bytes past the 98th change nothing.
  std::vector<uint8_t> longer(block, block + SynthBlockSize);
  // 98 + 7 = 105 bytes, which encode without padding, so the decoder really receives the
  // additional bytes.
  longer.insert(longer.end(), {1, 2, 3, 4, 5, 6, 7});
  // Encoding the result again must give the 98-byte text, which shows that the surplus was neither
  // kept nor allowed to shift a field.
  EXPECT_EQ(encodeSynthParams(decodeSynthParams(encodeBase64(longer.data(), longer.size()))),
            builtinSounds()[0].paramsText);
}
