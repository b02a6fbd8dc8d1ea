// Numbered sound slots of the sound engine. Every backend builds them on the
// shared mixer of platform/common/mixer.h and an output of its own.
//
// Slots are numbered 1..8; a call naming another slot does nothing (and the
// queries answer 0). A slot holds at most one sound: loading into a slot that
// holds one frees the old sound first. Every call may come from any thread.
#pragma once
#include <string>

namespace plat {

// Starts sound output; returns 1 when sounds can be heard. Called once at
// start-up; the other calls do nothing until it has succeeded.
int initSound();
// Loads a WAV, Ogg Vorbis or FLAC file (by its content, not its name) into
// slot. streaming 1 reads the file only as it plays; 0 may read a small file
// into memory first. Memory stays bounded either way. Returns 1 on success,
// 0 when the file is missing, empty or cannot be decoded.
int loadSoundFile(int slot, const std::string& path, int streaming);
// Loads a sound image (RIFF/WAVE, Ogg or FLAC bytes) from memory into slot;
// the engine keeps its own copy. Returns 1 on success.
int loadSoundImage(int slot, const std::string& bytes);
// Names what slot holds, for what the program reports of its sounds: kind is
// "builtin", "wave", "ogg" or "flac", source the sound's name or file path.
// The headless driver prints both when the sound starts.
void nameSound(int slot, const std::string& kind, const std::string& source);
// 1 when slot holds a sound.
int soundLoaded(int slot);
// Volume 0..100 and pan -100 (left) .. 100 (right); see mixer.h for the curves.
// Both may change while the sound plays and take effect without a click.
void setSoundVolume(int slot, int volume);
void setSoundPan(int slot, int pan);
// Plays the slot's sound once from its start.
void playSound(int slot);
// 1 while the slot's sound plays.
int soundPlaying(int slot);
// Stops the sound (with a short fade, so that no click is heard) and empties the slot.
void freeSound(int slot);

}  // namespace plat
