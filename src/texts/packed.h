// The packed string-table container: a table of UTF-16LE records, compressed
// with zlib and scrambled with a key, behind a 16-byte header. The loading side
// is used by the program; the packing side and the text-source parser by the
// build-time packer (which compiles this file on its own, so it depends on
// nothing else of the program).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Header of a container, little-endian, followed by packedSize payload bytes.
struct PackedResource {
  char magic[4];         // "ISTF"
  int16_t version;       // 1
  int8_t scrambled;      // 1 = the payload is scrambled
  int8_t compressed;     // 1 = the payload is zlib data
  int32_t packedSize;    // payload length, above 0
  int32_t unpackedSize;  // string-table length, above 3
};

enum { PackedHeaderSize = 16, PackedVersion = 1, RecordMarker = 0xFF };

// Position constants of the scramble; the same for scrambling and unscrambling.
enum { ScrambleA = 5, ScrambleB = 29 };

// Which key a container is scrambled with.
enum { ProgramStringsKey = 0, CatalogKey = 1 };

// Builds one of the two scramble keys from its seed.
std::string textKey(int which);

// Scrambles the buffer in place with the key; direction 1 unscrambles, any
// other value scrambles.
void scrambleBytes(std::string& buffer, const std::string& key, int direction);

// Reads the 16-byte header at bytes; returns 0 when fewer than 16 bytes are given.
int readPackedHeader(const unsigned char* bytes, size_t size, PackedResource& header);

// Unpacks a container of size bytes into exactly expectedCount UTF-8 strings;
// returns 1 on success, 0 on failure (destination is then left unchanged).
int loadStringTable(const unsigned char* bytes, size_t size, const std::string& key,
                    std::vector<std::string>& destination, int expectedCount);

// Builds the record stream of a table from UTF-8 texts; returns 0 when a text
// is too long for a record.
int buildStringTable(const std::vector<std::string>& texts, std::string& table);

// Wraps a record stream in a container: zlib at the level (-1..9, -1 = zlib's
// default), scrambled with the key, both flags set. Returns 1 on success.
int packTable(const std::string& table, const std::string& key, int level, std::string& container);

// Parses a UTF-8 text source ("<index> <text>" lines, "#" comments, blank
// lines, escapes \t \r \n \s \\) into texts. On failure returns 0 with the
// 1-based line number and a message.
int parseTextSource(const std::string& content, std::vector<std::string>& texts, int& errorLine,
                    std::string& error);
