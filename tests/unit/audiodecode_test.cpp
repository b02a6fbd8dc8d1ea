// The sound decoders: WAV images written here, real Ogg Vorbis and FLAC files
// made by sox at build time.
#include "platform/common/audiodecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tempfolder.h"

namespace {

// Assembles WAV images byte by byte, decodes them through the stream calls and compares the result
// with the same formula that produced the samples. The builders nest: sample bytes and a format
// body become chunks, and the chunks become a RIFF image, so a test can reorder, shorten or
// corrupt one layer alone. Each stream is opened, asked for its format, drained in pieces and
// closed. The compressed formats have no such formula, so their sines are judged by length, pitch
// and peak.
std::string le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// A chunk with its header and the pad byte of an odd size.
std::string chunk(const std::string& id, const std::string& body) {
  // The size field counts the body without the pad byte: "abc" stores 3 but takes 4 bytes after
  // the header.
  std::string s = id + le(static_cast<uint32_t>(body.size()), 4) + body;
  if (body.size() & 1) s += '\0';
  return s;
}

// The rate times align product is unsigned and wraps, so even the 0xFFFFFFFF case yields a
// well-formed 16-byte body. Align uses integer division: 12-bit mono gives 1.
std::string fmtBody(int tag, int channels, uint32_t rate, int bits) {
  const int align = channels * bits / 8;
  return le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * align, 4) + le(align, 2) + le(bits, 2);
}

// WAVE_FORMAT_EXTENSIBLE with the sub-format GUID of the plain tag.
std::string extensibleBody(int tag, int channels, uint32_t rate, int bits) {
  // The 22 is the size of what follows it: 2 bytes of valid bits, 4 of channel mask and a 16-byte
  // GUID whose first two bytes are the tag. The GUID tail needs its explicit length 14, because it
  // starts with a zero byte that would otherwise end the string.
  return fmtBody(0xFFFE, channels, rate, bits) + le(22, 2) + le(bits, 2) + le(3, 4) + le(tag, 2) +
         std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

// The size covers "WAVE" and the chunks, not the first 8 bytes. Whatever a test appends to the
// result afterwards stays uncounted.
std::string riff(const std::string& chunks) { return "RIFF" + le(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks; }

// One sample in a WAV sample format (tag 1 integer PCM, 3 float).
std::string sampleBytes(int tag, int bits, float v) {
  if (tag == 3) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return le(u, 4);
  }
  // With 16 bits full is 32768, so 0.5 becomes 16384 and -1.0 becomes -32768. A value of 1.0 would
  // not fit and is lowered to 32767.
  const double full = std::ldexp(1.0, bits - 1);
  double q = std::floor(v * full + 0.5);
  if (q > full - 1) q = full - 1;
  const int64_t n = static_cast<int64_t>(q);
  // 8-bit WAV samples are unsigned around 128: -1.0 is stored as 0, silence as 128 and 0.5 as 192.
  if (bits == 8) return le(static_cast<uint32_t>(n + 128), 1);
  return le(static_cast<uint32_t>(n), bits / 8);
}

// The test signal: frame f of channel c.
float signal(int f, int c) {
  // These values are exact in every integer width tested, so rounding cannot blur a comparison.
  // The shift of 3 per channel makes swapped channels visible: frame 0 is 0.0 in channel 0 and
  // -1.0 in channel 1.
  static const float values[] = {0.0f, 0.5f, -0.5f, -1.0f, 0.25f, 0.75f, -0.25f};
  return values[(f + 3 * c) % 7];
}

std::string samples(int tag, int bits, int channels, int frames) {
  std::string s;
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) s += sampleBytes(tag, bits, signal(f, c));
  return s;
}

std::string plainWav(int tag, int channels, uint32_t rate, int bits, int frames) {
  return riff(chunk("fmt ", fmtBody(tag, channels, rate, bits)) + chunk("data", samples(tag, bits, channels, frames)));
}

// Reads a stream to its end in small, uneven pieces.
std::vector<float> readAll(AudioStream* s) {
  std::vector<float> all;
  const int channels = audioChannels(s);
  std::vector<float> piece(static_cast<size_t>(1000) * channels);
  // The sizes run 3, 10, 17 and so on up to 997, then wrap to 13. They count frames and must stay
  // within the 1000 frames that piece holds.
  for (int want = 3;; want = want % 991 + 7) {
    const int got = readAudio(s, piece.data(), want);
    // A negative result ends the loop just as the end of the stream does, so callers must check
    // the length they got.
    if (got <= 0) break;
    EXPECT_LE(got, want);
    all.insert(all.end(), piece.begin(), piece.begin() + static_cast<long>(got) * channels);
  }
  return all;
}

// For a refused case only the name, bytes and zero rate matter. The tolerance is one quantization
// step for 8 and 16 bits and zero for float, which must come back exactly.
struct WavCase {
  const char* name;
  std::string bytes;
  int rate;       // 0: refused
  int channels;   // delivered channels
  int frames;
  int sourceChannels;
  float tolerance;
};

TEST(AudioDecode, WavCases) {
  // Appending a C string stops at its first zero, so "test\0" adds four bytes and the extra zero
  // supplies the fifth that the entry's size promises. The body is 17 bytes, which also makes the
  // decoder skip a pad byte.
  const std::string list = chunk("LIST", "INFOISFT" + le(5, 4) + "test\0" + std::string(1, '\0'));
  const std::string data3 = samples(1, 16, 1, 3);
  std::vector<WavCase> cases = {
      {"pcm8 mono", plainWav(1, 1, 8000, 8, 40), 8000, 1, 40, 1, 1.0f / 128},
      {"pcm16 stereo", plainWav(1, 2, 44100, 16, 50), 44100, 2, 50, 2, 1.0f / 32768},
      {"pcm24 mono odd rate", plainWav(1, 1, 11025, 24, 33), 11025, 1, 33, 1, 1e-6f},
      {"pcm32 stereo", plainWav(1, 2, 96000, 32, 20), 96000, 2, 20, 2, 1e-6f},
      {"float32 stereo", plainWav(3, 2, 12345, 32, 21), 12345, 2, 21, 2, 0.0f},
      {"extensible pcm16", riff(chunk("fmt ", extensibleBody(1, 2, 22050, 16)) + chunk("data", samples(1, 16, 2, 9))),
       22050, 2, 9, 2, 1.0f / 32768},
      {"extensible float mono", riff(chunk("fmt ", extensibleBody(3, 1, 7, 32)) + chunk("data", samples(3, 32, 1, 5))),
       7, 1, 5, 1, 0.0f},
      {"odd chunk, LIST before data",
       riff(chunk("junk", "abc") + chunk("fmt ", fmtBody(1, 1, 8000, 16)) + list + chunk("data", data3)), 8000, 1, 3,
       1, 1.0f / 32768},
      {"fmt chunk longer than 16",
       riff(chunk("fmt ", fmtBody(1, 1, 8000, 16) + le(0, 2) + "x") + chunk("data", data3)), 8000, 1, 3, 1,
       1.0f / 32768},
      {"five channels fold to one", plainWav(1, 5, 16000, 16, 14), 16000, 1, 14, 5, 1.0f / 32768},
      {"highest rate", plainWav(1, 1, 768000, 16, 4), 768000, 1, 4, 1, 1.0f / 32768},
      {"zero channels", plainWav(1, 0, 8000, 16, 4), 0, 0, 0, 0, 0},
      {"nine channels", plainWav(1, 9, 8000, 16, 4), 0, 0, 0, 0, 0},
      {"rate 0", plainWav(1, 1, 0, 16, 4), 0, 0, 0, 0, 0},
      {"rate beyond the limit", plainWav(1, 1, 768001, 16, 4), 0, 0, 0, 0, 0},
      {"rate 0xFFFFFFFF", plainWav(1, 1, 0xFFFFFFFFu, 16, 4), 0, 0, 0, 0, 0},
      {"12-bit", plainWav(1, 1, 8000, 12, 4), 0, 0, 0, 0, 0},
      {"ADPCM", plainWav(2, 1, 8000, 16, 4), 0, 0, 0, 0, 0},
      {"data before fmt", riff(chunk("data", data3) + chunk("fmt ", fmtBody(1, 1, 8000, 16))), 0, 0, 0, 0, 0},
      {"no data chunk", riff(chunk("fmt ", fmtBody(1, 1, 8000, 16))), 0, 0, 0, 0, 0},
      {"short fmt", riff(chunk("fmt ", fmtBody(1, 1, 8000, 16).substr(0, 14)) + chunk("data", data3)), 0, 0, 0, 0, 0},
      {"chunk size beyond the file", riff(chunk("fmt ", fmtBody(1, 1, 8000, 16))) + "junk" + le(0xFFFFFFF0u, 4), 0, 0,
       0, 0, 0},
      {"not a RIFF file", "RIFX" + plainWav(1, 1, 8000, 16, 4).substr(4), 0, 0, 0, 0, 0},
      {"empty", "", 0, 0, 0, 0, 0},
  };
  // Cut inside the fifth frame of the samples: the four whole frames play.
  std::string cut = plainWav(1, 2, 8000, 16, 10);
  // A frame is 4 bytes, so this removes 22 of the 40 data bytes and leaves 18: four frames and
  // half of a fifth. The data chunk still claims 40.
  cut.resize(cut.size() - 6 * 4 + 2);
  cases.push_back({"truncated data", cut, 8000, 2, 4, 2, 1.0f / 32768});
  // A data size beyond the file (as a recorder that never finished writes).
  std::string open = riff(chunk("fmt ", fmtBody(1, 1, 8000, 16))) + "data" + le(0xFFFFFFFFu, 4) + samples(1, 16, 1, 6);
  // The data chunk claims 0xFFFFFFFF bytes but only 12 follow, which make the six mono frames
  // expected here.
  cases.push_back({"data size beyond the file", open, 8000, 1, 6, 1, 1.0f / 32768});

  for (const WavCase& c : cases) {
    SCOPED_TRACE(c.name);
    AudioStream* s = openAudioBytes(c.bytes);
    if (c.rate == 0) {
      EXPECT_EQ(s, nullptr);
      // EXPECT does not leave the test, so a stream opened against expectation is still closed
      // here; in the expected case the call receives null.
      closeAudio(s);
      continue;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(audioFormat(s), AudioWav);
    EXPECT_EQ(audioRate(s), c.rate);
    ASSERT_EQ(audioChannels(s), c.channels);
    const std::vector<float> all = readAll(s);
    // This has to be an ASSERT: the loop below indexes all by the expected frame count.
    ASSERT_EQ(all.size(), static_cast<size_t>(c.frames) * c.channels);
    for (int f = 0; f < c.frames; ++f) {
      if (c.sourceChannels > 2) {
        // More than two source channels arrive as their mean. For five channels, frame 0 is (0 - 1
        // - 0.25 - 0.5 + 0.75) / 5 = -0.2.
        float sum = 0;
        for (int ch = 0; ch < c.sourceChannels; ++ch) sum += signal(f, ch);
        EXPECT_NEAR(all[f], sum / c.sourceChannels, c.tolerance);
        continue;
      }
      for (int ch = 0; ch < c.channels; ++ch) EXPECT_NEAR(all[f * c.channels + ch], signal(f, ch), c.tolerance);
    }
    EXPECT_EQ(readAudio(s, nullptr, 0), 0);
    closeAudio(s);
  }
}

// Files are chosen by content and opened by UTF-8 name.
TEST(AudioDecode, FileByContentAndUtf8Name) {
  TempFolder temp;
  const std::string wav = plainWav(1, 2, 44100, 16, 3000);
  // The literal is split after \xBC because the c of "ck" is a hex digit and would extend the
  // escape. The .ogg ending contradicts the WAV content on purpose.
  const std::string path = temp.folder() + "Gl\xC3\xBC" "ck \xE2\x99\xAA.ogg";
  ASSERT_TRUE(plat::replaceFile(path, wav));
  AudioStream* s = openAudioFile(path);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(audioFormat(s), AudioWav);
  const std::vector<float> all = readAll(s);
  ASSERT_EQ(all.size(), 6000u);
  // The right channel of the last frame, so a slip anywhere in the uneven reads would show here.
  EXPECT_NEAR(all[2 * 2999 + 1], signal(2999, 1), 1.0f / 32768);
  closeAudio(s);
  EXPECT_EQ(openAudioFile(temp.folder() + "missing.wav"), nullptr);
  ASSERT_TRUE(plat::replaceFile(temp.folder() + "text.wav", "just some text, not a sound"));
  EXPECT_EQ(openAudioFile(temp.folder() + "text.wav"), nullptr);
}

// A file that cannot be opened gives an empty string, which the caller's size check reports as a
// missing fixture.
std::string readFixture(const std::string& name) {
  const std::string path = std::string(TALLBELL_BINARY_DIR) + "/tests/audio-fixtures/" + name;
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

struct Fixture {
  const char* name;
  AudioFormat format;
  int rate;
  int channels;
  int frames;
  double frequency;
};

const Fixture fixtures[] = {
    {"sine440.ogg", AudioOgg, 44100, 2, 4 * 44100, 440.0},
    {"sine1000.flac", AudioFlac, 22050, 1, 11025, 1000.0},
};

// Real encoded sines decode to their length, shape, pitch and level, from a
// file and from memory; a cut or damaged copy plays what it can.
TEST(AudioDecode, RealOggAndFlac) {
  for (const Fixture& fx : fixtures) {
    SCOPED_TRACE(fx.name);
    const std::string bytes = readFixture(fx.name);
    ASSERT_GT(bytes.size(), 100u) << "fixture missing under " << TALLBELL_BINARY_DIR;
    AudioStream* s = openAudioFile(std::string(TALLBELL_BINARY_DIR) + "/tests/audio-fixtures/" + fx.name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(audioFormat(s), fx.format);
    EXPECT_EQ(audioRate(s), fx.rate);
    ASSERT_EQ(audioChannels(s), fx.channels);
    const std::vector<float> all = readAll(s);
    closeAudio(s);
    const int frames = static_cast<int>(all.size()) / fx.channels;
    // The integer division allows 1764 frames either way for the Ogg file and 110 for the FLAC
    // file.
    EXPECT_NEAR(frames, fx.frames, fx.frames / 100);
    int rises = 0;
    float peak = 0;
    for (int f = 1; f < frames; ++f) {
      const float a = all[(f - 1) * fx.channels];
      const float b = all[f * fx.channels];
      // A sine crosses zero upwards once per cycle, so rises divided by the decoded seconds is its
      // frequency: about 1760 rises in 4 seconds give 440 Hz.
      if (a < 0 && b >= 0) ++rises;
      peak = std::fmax(peak, std::fabs(b));
      if (fx.channels == 2) EXPECT_NEAR(all[f * 2 + 1], b, 0.02f);
    }
    EXPECT_NEAR(rises / (frames / static_cast<double>(fx.rate)), fx.frequency, fx.frequency * 0.02);
    EXPECT_NEAR(peak, 0.5f, 0.05f);

    AudioStream* m = openAudioBytes(bytes);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(readAll(m).size(), all.size());
    closeAudio(m);

    // Despite its name this keeps the first three quarters of the bytes. The headers survive, so
    // the stream must open and yield some samples, but fewer than the whole file.
    const std::string half = bytes.substr(0, bytes.size() * 3 / 4);
    AudioStream* h = openAudioBytes(half);
    ASSERT_NE(h, nullptr);
    const size_t halfSize = readAll(h).size();
    EXPECT_GT(halfSize, 0u);
    EXPECT_LT(halfSize, all.size());
    closeAudio(h);

    std::string damaged = bytes;
    // Overwrites 200 bytes from one third onwards with a fixed pattern, the same on each run. The
    // start stays intact, so opening must still succeed.
    for (size_t i = damaged.size() / 3; i < damaged.size() / 3 + 200; ++i) damaged[i] = static_cast<char>(i * 37);
    AudioStream* d = openAudioBytes(damaged);
    ASSERT_NE(d, nullptr);
    // Damage may lose samples or add a few; the bound allows 4096 extra frames, scaled by channels
    // because sizes count single floats.
    EXPECT_LE(readAll(d).size(), all.size() + 4096u * fx.channels);
    closeAudio(d);

    EXPECT_EQ(openAudioBytes(bytes.substr(0, 40)), nullptr);
  }
}

}  // namespace
