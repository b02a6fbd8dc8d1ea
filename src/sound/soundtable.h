// The built-in sounds: a table of names and parameter texts, and the text
// encoding of a parameter block (standard Base64 of 98 little-endian bytes).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sound/synth.h"

constexpr int SynthBlockSize = 98;
constexpr int BuiltinSoundCount = 39;
// "Notification 1", the default built-in sound.
constexpr int DefaultBuiltinSound = 30;

// A named built-in sound; paramsText encodes one SynthParams block.
struct SoundPreset {
  std::string name;
  std::string paramsText;
};

// Fills sounds with the 39 built-in sounds in their fixed order (replacing
// what it held). Called once at start-up.
void buildSoundTable(std::vector<SoundPreset>& sounds);

// The built-in sound table, built on first use.
const std::vector<SoundPreset>& builtinSounds();

// Position of the built-in sound with this exact name, or -1.
int findBuiltinSound(const std::string& name);

// Writes params as the 98-byte parameter block.
// Number of float parameters in a block (after the wave shape).
constexpr int SynthFloatCount = 23;
// The i-th float parameter in block order (0 = baseFrequency ... 22 = arpeggioStep).
float& synthFloat(SynthParams& p, int i);

void packSynthParams(const SynthParams& params, uint8_t block[SynthBlockSize]);
// Reads a 98-byte parameter block.
SynthParams unpackSynthParams(const uint8_t block[SynthBlockSize]);

// Standard Base64 (A-Z a-z 0-9 + /, "=" padding).
std::string encodeBase64(const uint8_t* bytes, size_t count);
// Decodes Base64 text; decoding stops at the first "=" or at any character
// outside the alphabet.
std::vector<uint8_t> decodeBase64(const std::string& text);

// Parameter text -> SynthParams: bytes the text does not supply are zero,
// decoded bytes past the 98th are ignored.
SynthParams decodeSynthParams(const std::string& text);
// SynthParams -> parameter text (132 characters).
std::string encodeSynthParams(const SynthParams& params);
