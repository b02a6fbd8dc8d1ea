// Little-endian reading and writing of settings-file bytes held in memory.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

// Reads from a byte string; a read past the end yields 0 (or an empty text)
// and sets `ended`.
struct ByteReader {
  const std::string* data;
  size_t pos;
  int ended;
};

inline ByteReader byteReader(const std::string& data) { return ByteReader{&data, 0, 0}; }

inline int64_t readSigned(ByteReader& r, int width) {
  if (r.pos + width > r.data->size()) {
    r.pos = r.data->size();
    r.ended = 1;
    return 0;
  }
  uint64_t v = 0;
  for (int i = 0; i < width; ++i)
    v |= static_cast<uint64_t>(static_cast<unsigned char>((*r.data)[r.pos + i])) << (8 * i);
  r.pos += width;
  const int bits = 8 * width;
  if (bits < 64 && (v >> (bits - 1)) & 1) v |= ~0ULL << bits;  // sign-extend
  return static_cast<int64_t>(v);
}

inline uint32_t readU32(ByteReader& r) { return static_cast<uint32_t>(readSigned(r, 4)); }

inline float readFloat(ByteReader& r) {
  const uint32_t bits = readU32(r);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Reads a text up to a line feed, carriage return, CR LF, zero byte or the
// end; the terminator is consumed.
inline std::string readLine(ByteReader& r) {
  const std::string& d = *r.data;
  if (r.pos >= d.size()) r.ended = 1;
  size_t start = r.pos;
  while (r.pos < d.size() && d[r.pos] != '\n' && d[r.pos] != '\r' && d[r.pos] != '\0') ++r.pos;
  std::string text = d.substr(start, r.pos - start);
  if (r.pos < d.size()) {
    if (d[r.pos] == '\r' && r.pos + 1 < d.size() && d[r.pos + 1] == '\n') ++r.pos;
    ++r.pos;
  }
  return text;
}

inline void writeInt(std::string& out, int64_t v, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
}

inline void writeFloat(std::string& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  writeInt(out, bits, 4);
}

inline void writeLine(std::string& out, const std::string& text) {
  out += text;
  out += '\n';
}
