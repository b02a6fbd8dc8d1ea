// Numbered sound slots of the sound engine.
#pragma once
#include <string>

namespace plat {

// Initialises sound output; returns 1 when sound can be played.
int initSound();
// Loads a WAV, Ogg Vorbis or FLAC file into slot, whole or streaming; returns 1 on success.
int loadSoundFile(int slot, const std::string& path, int streaming);
// Loads a RIFF/WAVE image from memory into slot; returns 1 on success.
int loadSoundImage(int slot, const std::string& bytes);
int soundLoaded(int slot);
void setSoundVolume(int slot, int volume);  // 0..100
void setSoundPan(int slot, int pan);        // -100 left .. 100 right
void playSound(int slot);
int soundPlaying(int slot);
void freeSound(int slot);

}  // namespace plat
