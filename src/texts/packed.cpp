#include "texts/packed.h"

#include "base/text.h"

#include <cstdlib>
#include <cstring>
#include <zlib.h>

// The keys only keep the embedded texts from being read as plain text in the
// program file; they guard nothing secret. Each is spun out of a seed word by
// a xorshift generator at run time.
static const uint32_t keySeeds[2] = {0x5A17C3E9u, 0x2C9B6F41u};
static const int keyLengths[2] = {23, 31};

// Builds one of the two scramble keys from its seed.
std::string textKey(int which) {
  if (which != ProgramStringsKey && which != CatalogKey) return std::string();
  uint32_t state = keySeeds[which];
  std::string key;
  for (int i = 0; i < keyLengths[which]; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    key += static_cast<char>((state >> 11) & 0xFF);
  }
  return key;
}

// Adds or removes key byte and position term at every position, modulo 256.
void scrambleBytes(std::string& buffer, const std::string& key, int direction) {
  const size_t keyLength = key.size();
  for (size_t i = 0; i < buffer.size(); ++i) {
    const unsigned k = keyLength ? static_cast<unsigned char>(key[i % keyLength]) : 0u;
    const unsigned position = static_cast<unsigned>(((i + ScrambleA) * ScrambleB) & 0xFF);
    const unsigned b = static_cast<unsigned char>(buffer[i]);
    const unsigned shifted = direction == 1 ? b - k - position : b + k + position;
    buffer[i] = static_cast<char>(shifted & 0xFF);
  }
}

static int32_t readLe32(const unsigned char* p) {
  const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(v);
}

static void appendLe(std::string& out, uint32_t v, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads the 16-byte header at bytes; returns 0 when fewer than 16 bytes are given.
int readPackedHeader(const unsigned char* bytes, size_t size, PackedResource& header) {
  if (size < PackedHeaderSize) return 0;
  std::memcpy(header.magic, bytes, 4);
  header.version = static_cast<int16_t>(static_cast<uint16_t>(bytes[4] | bytes[5] << 8));
  header.scrambled = static_cast<int8_t>(bytes[6]);
  header.compressed = static_cast<int8_t>(bytes[7]);
  header.packedSize = readLe32(bytes + 8);
  header.unpackedSize = readLe32(bytes + 12);
  return 1;
}

// UTF-16LE code units to UTF-8; an unpaired surrogate becomes U+FFFD.
static std::string utf16leTo8(const unsigned char* p, size_t units) {
  std::u16string w(units, u'\0');
  for (size_t i = 0; i < units; ++i) w[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
  return utf16To8(w);
}

// Valid UTF-8 to UTF-16LE bytes; returns 0 on invalid input.
static int utf8To16le(const std::string& s, std::string& out) {
  out.clear();
  if (!isValidUtf8(s)) return 0;
  for (const char16_t unit : utf8To16(s)) appendLe(out, unit, 2);
  return 1;
}

// NOTE: deflate cannot expand data by more than 1032:1, so a stream of n
// bytes that claims more than this is damaged; refusing it early keeps a
// hostile header from making the loader allocate gigabytes.
static int64_t largestInflatedSize(int64_t packedSize) { return packedSize * 1032 + 1024; }

int loadStringTable(const unsigned char* bytes, size_t size, const std::string& key,
                    std::vector<std::string>& destination, int expectedCount) {
  PackedResource header;
  if (size <= PackedHeaderSize || !readPackedHeader(bytes, size, header)) return 0;
  if (std::memcmp(header.magic, "ISTF", 4) != 0 || header.version != PackedVersion) return 0;
  if (header.packedSize <= 0) return 0;
  // The payload must lie wholly inside the container.
  if (static_cast<uint64_t>(header.packedSize) > size - PackedHeaderSize) return 0;
  if (expectedCount < 0) return 0;

  std::string work(reinterpret_cast<const char*>(bytes) + PackedHeaderSize,
                   static_cast<size_t>(header.packedSize));
  if (header.scrambled == 1) scrambleBytes(work, key, 1);

  std::vector<std::string> texts;
  if (header.unpackedSize > 3) {
    const size_t unpacked = static_cast<size_t>(header.unpackedSize);
    std::string table;
    if (header.compressed == 1) {
      if (header.unpackedSize > largestInflatedSize(header.packedSize)) return 0;
      table.resize(unpacked);
      uLongf length = static_cast<uLongf>(unpacked);
      const int rc = uncompress(reinterpret_cast<Bytef*>(table.data()), &length,
                                reinterpret_cast<const Bytef*>(work.data()),
                                static_cast<uLong>(work.size()));
      // The table must come out exactly as long as the header says.
      if (rc != Z_OK || length != unpacked) return 0;
    } else {
      // Without compression the payload is the table itself.
      if (work.size() != unpacked) return 0;
      table.swap(work);
    }
    const unsigned char* t = reinterpret_cast<const unsigned char*>(table.data());
    size_t pos = 0;
    while (static_cast<int>(texts.size()) < expectedCount && pos < unpacked) {
      // A record that runs past the end of the table is damage, not an end.
      if (unpacked - pos < 3) return 0;
      if (t[pos] != RecordMarker) break;
      const size_t length = static_cast<size_t>(t[pos + 1] | t[pos + 2] << 8);
      if (length > unpacked - pos - 3) return 0;
      texts.push_back(utf16leTo8(t + pos + 3, length / 2));
      pos += length + 3;
      if (length == 0) break;
    }
  }
  if (static_cast<int>(texts.size()) != expectedCount) return 0;
  destination.swap(texts);
  return 1;
}

int buildStringTable(const std::vector<std::string>& texts, std::string& table) {
  std::string out;
  std::string utf16;
  for (const std::string& text : texts) {
    if (!utf8To16le(text, utf16) || utf16.size() > 0xFFFF) return 0;
    out += static_cast<char>(RecordMarker);
    appendLe(out, static_cast<uint32_t>(utf16.size()), 2);
    out += utf16;
  }
  table.swap(out);
  return 1;
}

int packTable(const std::string& table, const std::string& key, int level, std::string& container) {
  if (level < -1 || level > 9 || table.size() <= 3 || table.size() > 0x7FFFFFFF) return 0;
  // Room for the worst case: the packing rule's size or zlib's own bound, whichever is larger.
  const uLong inputSize = static_cast<uLong>(table.size());
  uLongf capacity = inputSize + inputSize / 100 + 13;
  if (compressBound(inputSize) > capacity) capacity = compressBound(inputSize);
  std::string payload(capacity, '\0');
  if (compress2(reinterpret_cast<Bytef*>(payload.data()), &capacity,
                reinterpret_cast<const Bytef*>(table.data()), inputSize, level) != Z_OK)
    return 0;
  payload.resize(capacity);
  scrambleBytes(payload, key, 0);

  std::string out = "ISTF";
  appendLe(out, PackedVersion, 2);
  out += static_cast<char>(1);  // scrambled
  out += static_cast<char>(1);  // compressed
  appendLe(out, static_cast<uint32_t>(payload.size()), 4);
  appendLe(out, static_cast<uint32_t>(table.size()), 4);
  out += payload;
  container.swap(out);
  return 1;
}

// Unescapes the text part of an entry line; returns 0 with a message on a
// bad escape, a raw control character or a leading/trailing blank.
static int unescapeText(const std::string& raw, std::string& text, std::string& error) {
  if (raw.empty()) {
    error = "empty text";
    return 0;
  }
  if (raw.front() == ' ' || raw.front() == '\t' || raw.back() == ' ' || raw.back() == '\t') {
    error = "leading or trailing blank (write \\s for a space that belongs to the text)";
    return 0;
  }
  text.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c < 0x20 || c == 0x7F) {
      error = "control character in text (write \\t, \\r or \\n)";
      return 0;
    }
    if (c != '\\') {
      text += static_cast<char>(c);
      continue;
    }
    if (i + 1 >= raw.size()) {
      error = "backslash at the end of the line (write \\\\ for a backslash)";
      return 0;
    }
    const char e = raw[++i];
    if (e == 't') text += '\t';
    else if (e == 'r') text += '\r';
    else if (e == 'n') text += '\n';
    else if (e == 's') text += ' ';
    else if (e == '\\') text += '\\';
    else {
      error = std::string("bad escape \\") + e;
      return 0;
    }
  }
  return 1;
}

int parseTextSource(const std::string& content, std::vector<std::string>& texts, int& errorLine,
                    std::string& error) {
  std::vector<std::string> parsed;
  size_t start = 0;
  // An editor's byte-order mark is not part of the first line.
  if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  int line = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string text = content.substr(start, end - start);
    start = end + 1;
    ++line;
    errorLine = line;
    if (!isValidUtf8(text)) {
      error = "not valid UTF-8";
      return 0;
    }
    if (text.find('\r') != std::string::npos) {
      error = "carriage return in line (the file must use LF line ends)";
      return 0;
    }
    if (text.find_first_not_of(" \t") == std::string::npos || text[0] == '#') continue;
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || digits > 6) {
      error = "expected \"<index> <text>\", a \"#\" comment or a blank line";
      return 0;
    }
    const long index = std::strtol(text.substr(0, digits).c_str(), nullptr, 10);
    if (digits < text.size() && text[digits] != ' ') {
      error = "expected one space after the index";
      return 0;
    }
    if (index != static_cast<long>(parsed.size())) {
      error = "index " + std::to_string(index) + " where " + std::to_string(parsed.size()) +
              " was expected";
      return 0;
    }
    std::string value;
    const std::string raw = digits + 1 <= text.size() ? text.substr(digits + 1) : std::string();
    if (!unescapeText(raw, value, error)) return 0;
    if (value.size() > 0x7FFF) {
      error = "text too long";
      return 0;
    }
    parsed.push_back(value);
  }
  errorLine = 0;
  error.clear();
  texts.swap(parsed);
  return 1;
}
