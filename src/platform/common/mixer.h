// The sound engine shared by every backend: numbered slots, each holding one
// sound that is decoded as it plays (platform/common/audiodecode.h), mixed to
// interleaved stereo float at the output's rate. A backend's sound.cpp maps
// plat:: calls of sound.h onto these and runs an output thread that calls
// mixerRender for each block it hands to the device.
//
// Levels:
// - volume v in 0..100 scales the amplitude by (v / 100)^2: 50 is -12 dB,
//   10 is -40 dB, 0 is silence. Equal steps of the slider then sound roughly
//   equal, where a linear gain would crowd all audible change into the
//   bottom fifth.
// - pan p in -100..100 is a balance: the nearer speaker keeps its level and
//   the farther one is scaled by ((100 - |p|) / 100)^2, the same curve as the
//   volume, so the centre plays at full level on both speakers and the ends
//   silence one side.
// - Every change of level is ramped over a few milliseconds, and a sound
//   starts from and stops to silence over a short ramp, so no click is heard.
//
// Thread safety: every function may be called from any thread. The slot
// calls and mixerRender serialise on one lock; mixerRender decodes while it
// holds it, which keeps a slot call waiting at most one block.
#pragma once
#include <string>

const int MixerSlots = 8;          // slots 1..MixerSlots
const int MixerMinRate = 8000;     // output rates the mixer accepts
const int MixerMaxRate = 384000;

// Sets the output rate in frames per second (clamped to the range above).
// Call before the first sound plays; a sound that plays keeps its own rate
// conversion, so a later change is heard only from the next sound.
void mixerSetOutputRate(int rate);
int mixerOutputRate();

// Slot operations; see platform/sound.h for their meaning.
int mixerLoadFile(int slot, const std::string& path, int streaming);
int mixerLoadImage(int slot, const std::string& bytes);
int mixerLoaded(int slot);
void mixerSetVolume(int slot, int volume);
void mixerSetPan(int slot, int pan);
// Returns 1 when the slot holds a sound, which now plays from its start.
int mixerPlay(int slot);
int mixerPlaying(int slot);
void mixerFree(int slot);

// Mixes the next frames stereo frames into out (2 * frames floats, written,
// not added to; silence when nothing plays). Called by the output thread.
// Returns 1 while a sound plays or fades out, 0 when the block was silent
// and nothing is left to play.
int mixerRender(float* out, int frames);
// 1 while a sound plays or fades out.
int mixerBusy();

// Called (without the mixer's lock held) when a sound starts to play, so that
// an output that sleeps while silent can wake up. Null: none.
void mixerSetStartHook(void (*hook)());
// Called from mixerRender (without the mixer's lock held) when the sound of a
// slot has played to its end by itself. Null: none.
void mixerSetEndHook(void (*hook)(int slot));

// The curves above, for the output and for tests.
float mixerVolumeGain(int volume);
void mixerPanGains(int pan, float& left, float& right);
