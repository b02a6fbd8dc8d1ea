// The built-in sound table and the Base64 text form of parameter blocks.
#include "sound/soundtable.h"

#include <cstring>

namespace {

struct SoundEntry {
  const char* name;
  const char* paramsText;
};

// Generated from the numeric table of the sounds (kept in
// tests/unit/soundtable_test.cpp, which re-derives every text); do not edit by
// hand.
const SoundEntry soundEntries[BuiltinSoundCount] = {
    {"Alarm 1", "AQAAAFyPAj8AAAAAzcxMvQrXIz0pXA8/AAAAAI/C9bwUrge/ZmbmPgAAAABSuB4/MzMzP83MzD6uR+G9pHB9PwrXI7zsUbg9AAAAAD0KV77NzEw/rkfhPmZmJr/XozC/BwU="},
    {"Alarm 2", "AAAAAHE9Cj8AAAAAAAAAAAAAAABI4Tq/AAAAANej8L49Cte+cT1KPx+F6764HoU+zcxMP83MTD0pXA8/SOF6PwrXozwK16M9KVyPvWZm5r4zM7M+j8L1vAAAAD8AAAA/BAU="},
    {"Alarm 3", "AAAAAMP1qD4AAAAACtejPI/C9bx7FC6/7FG4PQAAAAApXE+/w/UovwrXoz2uR+E+FK4HPwAAAADNzAy/UrheP3sULj8AAAAAuB4FvgrXIzzXo/A+exSuPq5HIT9cj0K+CwU="},
    {"Alarm siren 1", "AQAAAD0K1z4AAAAACtejPArXIz32KNy+AAAAAArXo7wzM3O/j8I1vylcjz0zM3M/H4UrvwAAAADNzEw9KVyPPgrXI7zNzEw+AAAAAArXIz97FC4+Ctcjv+F6VD9SuJ4+DwU="},
    {"Alarm siren 2", "AQAAAI/C9T4AAAAAzcxMPSlcDz5cjwI/j8L1PY/C9T2PwnW/zcxMvgAAAAD2KBw/zczMPQrXIz5xPQq/hevRPgAAAADD9Sg/KVyPvQAAAABxPQo/CtejPLgeBb5mZmY/DAU="},
    {"Alarm siren 3", "AAAAAMP1qD4AAAAACtcjvgAAAABSuJ4+j8J1vbgehb4AAAAAexQuvwAAAAAK12M/zcxMvc3MTD6PwvW9pHB9PwrXIzwK1yM9AABAv5qZmT5cj0I/rkfhvvYoHL8Urgc/DwU="},
    {"Alarm siren 4", "AQAAAEjh+j4AAAAAAAAAAAAAAACPwnU9KVyPvq5H4b24HgW/KVyPPQAAQL/NzAw/PQoXv5qZGT6amRk+pHB9PwrXIzwAAAAAAAAAAArXI77NzEy+7FE4PnsUrj6uR+G9BwU="},
    {"Alarm siren 5", "AAAAAM3MTD4AAAAAAAAAAArXIzzhelS/CtejPGZmZr+amRk+XI9CPqRwPb+kcL0+pHB9P65H4T0Ursc+mplZP65H4T4AAAAAAAAAAOxRuL0fhes+mpkZvnE9ij5I4To/DgU="},
    {"Alarmclock 1", "AAAAANejMD8AAAAAAAAAAAAAAADD9ag+KVwPvgAAAADNzMw+FK7Hvo/C9TyF61E/7FG4PfYoHD+4HgU+pHB9P83MTD2uR+E9mplZv83MTL0AAAAArkchPxSuRz97FG4/BAU="},
    {"Alarmclock 2", "AgAAANej8D4AAAAACtcjvArXIz2PwvW+CtcjPa5HYb7hepQ+SOE6P0jher+uRyE/ZmbmvgrXI7yF61G/pHB9P5qZmT4AAAAAzczMvuF6lD6PwvW8CtcjvLgeBT7helQ/DgU="},
    {"Annoying 1", "AAAAANej8D4AAAAACtejvArXIzw9Clc+ZmZmP9ejMD8Urkc/PQrXPpqZGT6kcH0/zcxMPtej8D72KBy/7FF4PwrXIzwK1yM8pHC9PgAAAAAfhSu/CtcjPVK4Xr9I4To/CQU="},
    {"Annoying 2", "AQAAADMzs74AAAAAAAAAAArXoz3NzEy+7FG4vT0KV7/NzEy/16MwP4/C9bykcH0/w/UovylcDz4Urge/rkdhP83MTD0K16O8j8J1vYXrUb/D9Wi/9ihcP83MDD/2KFy/CgU="},
    {"Annoying 3", "AAAAAKRwvT4AAAAAFK7HvlyPAj9xPQo/CtcjvKRwPT+kcH0/H4UrP83MTD1xPQo/uB6Fvs3MTD17FC4/H4UrPwAAAADNzEw9AAAAAArXI74AAAAAMzNzPz0KF7/D9ag+BwU="},
    {"Annoying 4", "AAAAAJqZGT8AAAAAAAAAAI/CNT8pXA+/7FG4vexRuD2kcD2/pHB9PwAAAACPwnU/H4VrPgrXIz3NzEy9pHB9PwAAAAApXI89AAAAAKRwfT8K1yM916NwP83MTL72KBy/BAU="},
    {"Beep 1", "AAAAADMzcz8AAAAAAAAAAAAAAACuR2G+AAAAAArXo71mZmY/KVwPPgrXIzyuR2E+CtejPDMzsz6F61E/j8J1P1yPQr4AAAAAj8L1POxROD4AAAAAKVwPvlyPQr+PwjU/CgU="},
    {"Beep 2", "AgAAAD0KVz8AAAAACtcjPArXI7wpXI8+CtcjvQrXI7wpXA++FK7HPgrXo7yamRk+7FG4Pa5H4T2PwvU+KVwPPo/C9T2amRk+H4XrPo/C9TyPwvU8KVwPvz0KFz/sUbi+DAU="},
    {"Beep soft 1", "AgAAAFyPwj4AAAAAAAAAAI/C9Txcj8K+rkfhPfYoHL/NzEw+16NwP4/Cdb09Clc+UriePo/C9TyPwvW9pHB9PwrXI7wAAAAAj8L1PgrXo70AAAAA7FE4P1K4nj7D9ag+BAU="},
    {"Beep soft 2", "AgAAAD0K1z4AAAAA7FE4vgrXozyPwnW9zcxMPwAAAADD9ai+exSuPgAAAADNzEw916NwP4XrET+PwvW9exQuPwAAgL6PwvU8j8L1vI/Cdb4K16O9MzNzP1yPQr8zM7M+BwU="},
    {"Beep soft 3", "AgAAAFyPAj8AAAAAAAAAAAAAAAApXI89CtcjPAAAAACkcD0/H4VrvgrXo70K1yM/j8I1v4XrET+kcL0+hevRPgrXI7wfhWs+uB4FPqRwvT4AAAAAexSuvvYoHL9cj0I/BQU="},
    {"Bird 1", "AQAAADMzcz8AAAAAj8L1vQrXI717FG4/ZmYmvwAAAABmZua+CtejPq5H4T1SuJ4+cT2KPgrXIzyamRm/exSuPo/Cdb2amRk+AAAAAM3MTD0K1yM8CtcjPArXI7+PwnW/CgU="},
    {"Bird 2", "AAAAAI/CNT8AAAAAAAAAAI/C9byuR+E+4XpUP3E9ij4K16M+ZmZmPwrXo7z2KFw/cT2KPuxRuD1cj0K+4XqUPgrXIzxcj8I+j8L1PJqZGb4fhSs/KVwPPo/CdT2uR2G/CwU="},
    {"Bird 3", "AAAAAHsULj8AAAAAAAAAAArXo70pXI+9AAAAAArXIz4K1yO9CtejvbgehT49Ctc+j8J1vgAAAAA9Clc/pHB9P4/Cdb6PwvU9UrievgrXoz0AAAAAAAAAAPYoXL8fhWu+DwU="},
    {"Deep bass 1", "AgAAALgeBT4AAAAArkfhPc3MTD1xPYq+FK5HPwrXI7xxPUq/hevRvsP1aD+kcH0/CtcjPylcDz4pXA8+rkdhPwrXIzyPwvU8j8L1vClcD749Ctc+PQpXPylcjz3XozC/BgU="},
    {"Deep bass 2", "AgAAAArXIz4AAAAAzczMPQrXozwzM7M+KVwPvilcT797FG6/PQpXvwAAAADD9Wg/MzOzPuxRuD4zM7O+KVxPP83MzL0fhWs/KVwPvwrXo732KNw+hevRPpqZGb9mZua+BwU="},
    {"Deep bass 3", "AgAAALgehT4AAAAAmpkZvsP1qL7hehS/Ctcjvilcjz2PwnW/FK7HPgrXI7wUrsc+rkfhvs3MzD2uR+G9pHB9P83MTL8AAAAA7FG4Pilcj74K16M+Ctdjv4XrUb+uR+E+CQM="},
    {"Deep bass 4", "AgAAAOxROD4AAAAAAAAAAJqZGT64HgU+j8J1PexROL6PwjU/KVxPvwAAAAAUrsc+PQpXPgAAAAAfhWs+MzNzPwrXoz0pXI89AAAAAD0KF79SuB4/16Nwv1K4nr7sUbi9BAU="},
    {"Effect 1", "AAAAAK5H4T0AAAAACtejvAAAAADXo3A/uB4Fvo/C9TwAAIA+w/WovuF6VL8AAIA+pHC9vilcjz1SuJ6+16PwPgrXo7wAAAAAw/WoPpqZmb6uR+E99ijcvs3MTL4pXE8/CQU="},
    {"Effect 2", "AgAAAKRwfT8AAAAAAAAAAAAAAACkcH0/MzMzvwrXYz8zMzM/zczMvmZmJj/2KBw/ZmbmPgrXoz5xPQo/H4UrPwAAAACPwnU+AAAAAArXo71cj8K+16MwP1K4Xj9xPQq/BAU="},
    {"Effect 3", "AQAAAKRwfT8AAAAACtcjvHsULr6PwnU9H4VrvgrXI72kcL0+MzMzPwAAAAAfhes+FK7HvnE9Cj/Xo/A+uB5FPwAAQD8AAAAA7FG4Pc3MTL6amRm+CtdjPwrXIz17FG4/DwM="},
    {"Effect 4", "AgAAAM3MDD8AAAAAAAAAAAAAAAAAAIC/j8L1vM3MTD5I4fq+cT0Kv1yPQr4Urgc/XI9CPz0KVz4K16O+pHB9P4/Cdb5I4fo+CtcjvI/Cdb9cj0I+j8J1PT0KVz7NzEw9BAU="},
    {"Notification 1", "AgAAAFyPAj8AAAAAj8J1vY/CdT0fhWu/H4XrPs3MzL0fhSu/PQrXPgAAAADsUbg9MzNzP1yPQj7hehS/rkchP6RwPb8AAAAAAAAAAB+Faz57FC6/MzOzPj0KFz/sUbg+BwU="},
    {"Notification 2", "AgAAAHsUrj5SuB6/CtejPArXIzx7FC4+ZmYmP+xRuL2kcL0+XI/Cvo/C9Twfhes+AAAAv1K4Hj89Cte+4XoUP2Zm5r57FC4+j8J1Pj0K175xPYo+MzOzvnE9Cj/2KBw/BAU="},
    {"Notification 3", "AgAAAAAAAD8AAAAAAAAAAHsULr6PwvU+CtcjPArXI73NzEy97FE4PwrXI7xI4fo+H4Xrvo/C9TyPwjW/pHB9P3E9Sj8K1yM8PQpXvpqZWb+kcH0/exQuP4Xr0b57FG6/BAM="},
    {"Shrill 1", "AAAAAHsULj8AAAAACtejPAAAAAA9Cte+AAAAAEjh+r57FC6+SOF6PwrXY79cj0I/PQrXPh+F6z4zM7M+j8J1PwrXYz97FG4/AAAAAK5HIT97FG4/XI9CPh+Fa79SuB4/BwU="},
    {"Shrill 2", "AQAAAFK4Hj8AAAAAAAAAAFK4Xr+F6xE/AAAAAI/C9TzhehQ/4XpUP83MTL0K1yM87FE4P83MTD0K1yO+FK4HPwrXoz4K1yO8AAAAAArXozwK1yO89ihcP0jhOr89Cte+DwU="},
    {"Thunderstorm", "AwAAAK5H4T0AAAAAj8L1PFyPQj7sUXi/CtcjPLgeBT7D9Wg/uB6Fvo/C9b6kcH0/zczMvY/C9TxSuF6/w/UoP65H4b0AAAAAAAAAAK5HYT4AAAAAzcxMva5HYT+uRyG/CAU="},
    {"Wind", "AwAAABSuxz4AAAAArkfhPQAAAAA9Clc/SOF6P83MzL57FG4/j8I1P7geBb/Xo/A+exQuPwrXIzzsUXg/XI9CPgAAAAAK1yM8CtcjPArXo70K1yM87FE4vtejcD8K16O9BgU="},
    {"Windy Train", "AwAAAFyPAj8AAAAAKVyPvUjhej8K1yM9MzOzvj0KV7+PwvW8zcxMPgrXo749Chc/rkdhPwrXIz5SuF6/4XqUPo/Cdb0K16M8CtcjvR+FK79I4To/CtcjPq5H4T3hepS+BAU="},
    {"Zapp", "AgAAAK5H4T0AAAAA7FG4PXsUrj72KFy/CtdjvxSuRz9cj0K/16MwP7geBb4Ursc+j8J1PSlcjz0Urse+4XpUPwAAAADNzEw9uB4FPgAAAACuR+E+KVyPPaRwvb5cj0I/DwU="},
};

const char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a Base64 character, or -1 for "=" and anything outside the alphabet.
int base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

void putLe32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t getLe32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

void putFloat(uint8_t* at, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  putLe32(at, bits);
}

float getFloat(const uint8_t* at) {
  const uint32_t bits = getLe32(at);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

}  // namespace

void buildSoundTable(std::vector<SoundPreset>& sounds) {
  sounds.clear();
  sounds.reserve(BuiltinSoundCount);
  for (const SoundEntry& e : soundEntries) sounds.push_back(SoundPreset{e.name, e.paramsText});
}

const std::vector<SoundPreset>& builtinSounds() {
  static const std::vector<SoundPreset> sounds = [] {
    std::vector<SoundPreset> list;
    buildSoundTable(list);
    return list;
  }();
  return sounds;
}

int findBuiltinSound(const std::string& name) {
  for (int i = 0; i < BuiltinSoundCount; ++i)
    if (name == soundEntries[i].name) return i;
  return -1;
}

// The 23 float parameters of a block, in block order.
static float SynthParams::* const floatFields[SynthFloatCount] = {
    &SynthParams::baseFrequency,  &SynthParams::frequencyLimit,   &SynthParams::frequencySlide,
    &SynthParams::frequencySlideChange, &SynthParams::squareDuty, &SynthParams::dutySweep,
    &SynthParams::vibratoDepth,   &SynthParams::vibratoSpeed,     &SynthParams::vibratoDelay,
    &SynthParams::attackTime,     &SynthParams::sustainTime,      &SynthParams::decayTime,
    &SynthParams::sustainPunch,   &SynthParams::lowPassResonance, &SynthParams::lowPassCutoff,
    &SynthParams::lowPassSweep,   &SynthParams::highPassCutoff,   &SynthParams::highPassSweep,
    &SynthParams::phaserOffset,   &SynthParams::phaserSweep,      &SynthParams::repeatSpeed,
    &SynthParams::arpeggioSpeed,  &SynthParams::arpeggioStep};

float& synthFloat(SynthParams& p, int i) { return p.*floatFields[i]; }

void packSynthParams(const SynthParams& p, uint8_t block[SynthBlockSize]) {
  putLe32(block, static_cast<uint32_t>(p.waveShape));
  for (int i = 0; i < SynthFloatCount; ++i) putFloat(block + 4 + 4 * i, p.*floatFields[i]);
  block[96] = static_cast<uint8_t>(p.subSampleCount);
  block[97] = static_cast<uint8_t>(p.sampleRateIndex);
}

SynthParams unpackSynthParams(const uint8_t block[SynthBlockSize]) {
  SynthParams p;
  p.waveShape = static_cast<int32_t>(getLe32(block));
  for (int i = 0; i < SynthFloatCount; ++i) synthFloat(p, i) = getFloat(block + 4 + 4 * i);
  p.subSampleCount = static_cast<int8_t>(block[96]);
  p.sampleRateIndex = static_cast<int8_t>(block[97]);
  return p;
}

std::string encodeBase64(const uint8_t* bytes, size_t count) {
  std::string text;
  text.reserve((count + 2) / 3 * 4);
  for (size_t i = 0; i < count; i += 3) {
    const size_t left = count - i;
    uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (left > 2) group |= bytes[i + 2];
    text += base64Alphabet[(group >> 18) & 63];
    text += base64Alphabet[(group >> 12) & 63];
    text += left > 1 ? base64Alphabet[(group >> 6) & 63] : '=';
    text += left > 2 ? base64Alphabet[group & 63] : '=';
  }
  return text;
}

std::vector<uint8_t> decodeBase64(const std::string& text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  uint32_t bits = 0;
  int bitCount = 0;
  for (char ch : text) {
    const int v = base64Value(static_cast<unsigned char>(ch));
    if (v < 0) break;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      bytes.push_back(static_cast<uint8_t>(bits >> bitCount));
      bits &= (1u << bitCount) - 1;
    }
  }
  return bytes;
}

SynthParams decodeSynthParams(const std::string& text) {
  uint8_t block[SynthBlockSize] = {};
  const std::vector<uint8_t> bytes = decodeBase64(text);
  const size_t count = bytes.size() < sizeof block ? bytes.size() : sizeof block;
  if (count > 0) std::memcpy(block, bytes.data(), count);
  return unpackSynthParams(block);
}

std::string encodeSynthParams(const SynthParams& params) {
  uint8_t block[SynthBlockSize];
  packSynthParams(params, block);
  return encodeBase64(block, SynthBlockSize);
}
