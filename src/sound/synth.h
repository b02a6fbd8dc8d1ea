// Sound synthesizer: renders a block of 26 parameters into a 16-bit mono PCM
// WAV image in memory. Used for the built-in alarm sounds.
#pragma once
#include <cstdint>
#include <vector>

// Oscillator shapes of SynthParams::waveShape.
enum { WaveSquare = 0, WaveSawtooth = 1, WaveSine = 2, WaveNoise = 3 };

// One synthesized sound. Every float is IEEE single precision; the record is
// packed to and from the 98-byte parameter block in soundtable.h.
struct SynthParams {
  int32_t waveShape;
  float baseFrequency;
  float frequencyLimit;
  float frequencySlide;
  float frequencySlideChange;
  float squareDuty;
  float dutySweep;
  float vibratoDepth;
  float vibratoSpeed;
  float vibratoDelay;  // kept in the block, not used by the generator
  float attackTime;
  float sustainTime;
  float decayTime;
  float sustainPunch;
  float lowPassResonance;
  float lowPassCutoff;
  float lowPassSweep;
  float highPassCutoff;
  float highPassSweep;
  float phaserOffset;
  float phaserSweep;
  float repeatSpeed;
  float arpeggioSpeed;
  float arpeggioStep;
  int8_t subSampleCount;   // oscillator sub-samples per output sample, minus one
  int8_t sampleRateIndex;  // see sampleRateForIndex
};

constexpr int PhaserSize = 1024;
constexpr int NoiseSize = 32;

// Generator state of one render.
struct SynthState {
  int playing;
  int32_t phase;
  int32_t period;
  double periodExact;
  double periodLimit;
  double slide;
  double slideChange;
  float duty;
  float dutyStep;
  float vibratoPhase;
  float vibratoStep;
  float vibratoAmount;
  int32_t envelopeStage;
  int32_t envelopeTime;
  int32_t stageLength[3];
  float envelopeLevel;
  float phaserPosition;
  float phaserStep;
  int32_t phaserDelay;
  float phaserBuffer[PhaserSize];
  int32_t phaserWrite;
  float noiseBuffer[NoiseSize];
  float lowPassValue;
  float lowPassVelocity;
  float lowPassCoefficient;
  float lowPassFactor;
  float lowPassDamping;
  float highPassValue;
  float highPassCoefficient;
  float highPassFactor;
  int32_t repeatTime;
  int32_t repeatLimit;
  int32_t arpeggioTime;
  int32_t arpeggioLimit;
  double arpeggioFactor;
};

// Bounds of one render: generation stops after this many samples, and the
// image (46-byte header plus samples) never grows past this many bytes.
constexpr int SynthMaxSamples = 768000;
constexpr int SynthMaxImageBytes = 768000;
constexpr int WavHeaderBytes = 46;

// Sample rate in Hz written into the WAV header for a rate index (0..8);
// any other index gives 44100.
int sampleRateForIndex(int index);

// Initialises state from params; restart is 0 for a fresh start and 1 for the
// periodic restart inside a sound (pitch, slide, duty and pitch jump only).
void resetGenerator(SynthState& state, const SynthParams& params, int restart);

// Produces the next output sample; returns 0 (and clears state.playing) when
// the sound has ended, in which case no sample is produced.
int generateSample(SynthState& state, const SynthParams& params, float& sample);

// Renders all samples of a sound (before trailing quiet samples are dropped)
// into samples, which is replaced.
void renderSynthSamples(const SynthParams& params, std::vector<double>& samples);

// Turns rendered samples into a complete RIFF/WAVE image: drops trailing
// quiet samples, scales to the loudest sample (+-32000) and writes the header.
std::vector<uint8_t> finishSynthWave(const std::vector<double>& samples, int sampleRate);

// Renders params into a complete RIFF/WAVE image.
std::vector<uint8_t> buildSynthWave(const SynthParams& params);
