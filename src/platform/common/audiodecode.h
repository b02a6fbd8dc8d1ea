// Streaming decoders for WAV, Ogg Vorbis and FLAC, shared by every backend's
// sound engine. A stream yields interleaved float samples in -1..1, a block at
// a time, so memory stays bounded whatever the length of the sound: files are
// read as they are decoded and byte images are read in place.
//
// The format is chosen by the content ("RIFF....WAVE", "OggS", "fLaC"), never
// by the file name. Mono and stereo sounds keep their channels; a sound of 3
// to 8 channels is folded to one channel, the average of all (channel layouts
// differ between the formats, so no channel is favoured). Anything beyond the
// limits below is refused.
#pragma once
#include <cstdio>
#include <string>

struct AudioStream;

enum AudioFormat { AudioUnknown = 0, AudioWav = 1, AudioOgg = 2, AudioFlac = 3 };

// Limits against hostile headers.
const int AudioMaxRate = 768000;
const int AudioMaxSourceChannels = 8;

// Opens a file by its UTF-8 path for reading in binary mode (wide on Windows).
FILE* openAudioPath(const std::string& path);
// Opens a file by its UTF-8 path; null when it cannot be opened or decoded.
AudioStream* openAudioFile(const std::string& path);
// Opens a sound held in memory. The bytes are read in place: they must stay
// unchanged and alive until the stream is closed.
AudioStream* openAudioBytes(const std::string& bytes);
// The same, forcing the decoder instead of reading the format from the bytes.
AudioStream* openAudioBytesAs(const std::string& bytes, AudioFormat format);
// Tells the format of a sound from its first bytes.
AudioFormat audioFormatOf(const unsigned char* head, size_t size);

AudioFormat audioFormat(AudioStream* stream);
// Frames per second, 1..AudioMaxRate.
int audioRate(AudioStream* stream);
// Channels of the samples readAudio delivers: 1 or 2.
int audioChannels(AudioStream* stream);
// Reads up to frames frames of interleaved samples into out (room for frames
// times audioChannels floats); returns the frames read, 0 at the end or after
// a decode error. What could be decoded before an error is delivered first.
int readAudio(AudioStream* stream, float* out, int frames);
void closeAudio(AudioStream* stream);
