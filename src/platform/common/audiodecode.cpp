// Streaming decoders: our own WAV parser, Ogg Vorbis through libvorbisfile and
// FLAC through libFLAC's stream decoder, all reading from one byte source.
#include "platform/common/audiodecode.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <FLAC/stream_decoder.h>
// The header's ready-made callback sets would be unused static variables here.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "base/text.h"

namespace {

// Bytes from an open file or from memory, with a known length.
struct ByteSource {
  FILE* file = nullptr;
  const unsigned char* data = nullptr;
  int64_t size = 0;
  int64_t pos = 0;
};

}  // namespace

FILE* openAudioPath(const std::string& path) {
#ifdef _WIN32
  // NOTE: the C library's fopen reads the path in the ANSI code page, so any
  // name outside it is opened through the wide-character call.
  const std::u16string wide = utf8To16(path);
  return _wfopen(reinterpret_cast<const wchar_t*>(wide.c_str()), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

namespace {

int seekFile(FILE* file, int64_t pos, int whence) {
#ifdef _WIN32
  return _fseeki64(file, pos, whence);
#else
  return fseeko(file, static_cast<off_t>(pos), whence);
#endif
}

int64_t tellFile(FILE* file) {
#ifdef _WIN32
  return _ftelli64(file);
#else
  return static_cast<int64_t>(ftello(file));
#endif
}

// Reads up to n bytes; returns how many were read.
size_t sourceRead(ByteSource& s, void* into, size_t n) {
  if (s.pos >= s.size) return 0;
  const int64_t left = s.size - s.pos;
  if (static_cast<int64_t>(n) > left) n = static_cast<size_t>(left);
  size_t got = n;
  if (s.file) {
    got = std::fread(into, 1, n, s.file);
  } else {
    std::memcpy(into, s.data + s.pos, n);
  }
  s.pos += static_cast<int64_t>(got);
  return got;
}

// Moves to an absolute position inside the source; returns 1 on success.
int sourceSeek(ByteSource& s, int64_t pos) {
  if (pos < 0 || pos > s.size) return 0;
  if (s.file && seekFile(s.file, pos, SEEK_SET) != 0) return 0;
  s.pos = pos;
  return 1;
}

uint32_t le16(const unsigned char* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }
uint32_t le32(const unsigned char* p) { return le16(p) | (le16(p + 2) << 16); }

// Decoded samples waiting to be delivered, at most one codec block.
struct Pending {
  std::vector<float> samples;  // interleaved, outChannels wide
  size_t next = 0;             // index of the next sample
};

}  // namespace

struct AudioStream {
  AudioFormat format = AudioUnknown;
  ByteSource source;
  int rate = 0;
  int sourceChannels = 0;
  int outChannels = 0;
  int failed = 0;
  // WAV
  int wavKind = 0;  // 1 integer PCM, 3 IEEE float
  int wavBytes = 0;  // bytes per sample
  int64_t wavDataEnd = 0;
  // Ogg Vorbis
  OggVorbis_File vorbis;
  int vorbisOpen = 0;
  // FLAC
  FLAC__StreamDecoder* flac = nullptr;
  int flacBits = 0;
  Pending pending;
};

namespace {

// Output channels for a source of n channels: mono and stereo stay, more fold to one.
int outChannelsFor(int n) { return n == 2 ? 2 : 1; }

float clampSample(float v) {
  if (!(v > -1.0f)) return v != v ? 0.0f : -1.0f;  // NaN becomes silence
  if (v > 1.0f) return 1.0f;
  return v;
}

// Writes one frame of n source samples as the stream's output channels.
void putFrame(const AudioStream* s, const float* in, int n, float* out) {
  if (s->outChannels == 2) {
    if (n >= 2) {
      out[0] = clampSample(in[0]);
      out[1] = clampSample(in[1]);
    } else {
      out[0] = out[1] = clampSample(in[0]);
    }
    return;
  }
  float sum = 0.0f;
  for (int c = 0; c < n; ++c) sum += clampSample(in[c]);
  out[0] = sum / static_cast<float>(n);
}

int validShape(int rate, int channels) {
  return rate >= 1 && rate <= AudioMaxRate && channels >= 1 && channels <= AudioMaxSourceChannels;
}

// ---- WAV ----

// Reads the RIFF chunks up to "data"; returns 1 when the stream can play.
int openWav(AudioStream* s) {
  ByteSource& src = s->source;
  unsigned char head[12];
  if (sourceRead(src, head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return 0;
  int haveFormat = 0;
  for (;;) {
    unsigned char chunk[8];
    if (sourceRead(src, chunk, 8) != 8) return 0;
    const int64_t size = le32(chunk + 4);
    const int64_t start = src.pos;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      unsigned char fmt[40] = {};
      if (size < 16) return 0;
      const size_t want = size < 40 ? static_cast<size_t>(size) : 40;
      if (sourceRead(src, fmt, want) != want) return 0;
      int tag = static_cast<int>(le16(fmt));
      const int channels = static_cast<int>(le16(fmt + 2));
      const int64_t rate = le32(fmt + 4);
      const int bits = static_cast<int>(le16(fmt + 14));
      if (tag == 0xFFFE) {
        // WAVE_FORMAT_EXTENSIBLE: the sub-format GUID begins with the plain tag.
        if (want < 40) return 0;
        tag = static_cast<int>(le16(fmt + 24));
      }
      if (tag != 1 && tag != 3) return 0;
      if (!validShape(rate > AudioMaxRate ? 0 : static_cast<int>(rate), channels)) return 0;
      if (tag == 1 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
      if (tag == 3 && bits != 32 && bits != 64) return 0;
      s->wavKind = tag;
      s->wavBytes = bits / 8;
      s->rate = static_cast<int>(rate);
      s->sourceChannels = channels;
      haveFormat = 1;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return 0;
      // A size beyond the file (or a streamed 0xFFFFFFFF) plays what is there.
      s->wavDataEnd = start + size > src.size ? src.size : start + size;
      return 1;
    }
    // Chunks are padded to an even size.
    if (!sourceSeek(src, start + size + (size & 1))) return 0;
  }
}

float wavSample(const AudioStream* s, const unsigned char* p) {
  if (s->wavKind == 3) {
    if (s->wavBytes == 4) {
      const uint32_t bits = le32(p);
      float v;
      std::memcpy(&v, &bits, 4);
      return v;
    }
    const uint64_t bits = static_cast<uint64_t>(le32(p)) | (static_cast<uint64_t>(le32(p + 4)) << 32);
    double v;
    std::memcpy(&v, &bits, 8);
    return static_cast<float>(v);
  }
  switch (s->wavBytes) {
    case 1:
      return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 2:
      return static_cast<int16_t>(le16(p)) / 32768.0f;
    case 3: {
      const int32_t v = static_cast<int32_t>((le16(p) << 8) | (static_cast<uint32_t>(p[2]) << 24)) >> 8;
      return static_cast<float>(v) / 8388608.0f;
    }
    default:
      return static_cast<float>(static_cast<int32_t>(le32(p)) / 2147483648.0);
  }
}

int readWav(AudioStream* s, float* out, int frames) {
  const int frameBytes = s->wavBytes * s->sourceChannels;
  unsigned char buffer[16384];
  const int perRead = static_cast<int>(sizeof buffer) / frameBytes;
  int done = 0;
  while (done < frames) {
    const int64_t leftFrames = (s->wavDataEnd - s->source.pos) / frameBytes;
    int want = frames - done;
    if (want > perRead) want = perRead;
    if (want > leftFrames) want = static_cast<int>(leftFrames);
    if (want <= 0) break;
    const size_t got = sourceRead(s->source, buffer, static_cast<size_t>(want) * frameBytes);
    const int whole = static_cast<int>(got / frameBytes);
    for (int f = 0; f < whole; ++f) {
      float in[AudioMaxSourceChannels];
      for (int c = 0; c < s->sourceChannels; ++c)
        in[c] = wavSample(s, buffer + static_cast<size_t>(f) * frameBytes + c * s->wavBytes);
      putFrame(s, in, s->sourceChannels, out + static_cast<size_t>(done + f) * s->outChannels);
    }
    done += whole;
    if (whole < want) {
      s->failed = 1;  // a read error or a file cut short
      break;
    }
  }
  return done;
}

// ---- Ogg Vorbis ----

size_t vorbisRead(void* into, size_t size, size_t count, void* user) {
  if (size == 0) return 0;
  return sourceRead(static_cast<AudioStream*>(user)->source, into, size * count) / size;
}

int openVorbis(AudioStream* s) {
  // Stream-only: the library then never scans the whole file for chained
  // sections, and keeps one section's state at a time.
  ov_callbacks callbacks = {vorbisRead, nullptr, nullptr, nullptr};
  if (ov_open_callbacks(s, &s->vorbis, nullptr, 0, callbacks) != 0) return 0;
  s->vorbisOpen = 1;
  vorbis_info* info = ov_info(&s->vorbis, -1);
  if (!info || info->rate < 1 || info->rate > AudioMaxRate || !validShape(static_cast<int>(info->rate), info->channels))
    return 0;
  s->rate = static_cast<int>(info->rate);
  s->sourceChannels = info->channels;
  return 1;
}

// Refills the pending block; returns 0 at the end or on an error.
int fillVorbis(AudioStream* s) {
  for (int holes = 0; holes < 64;) {
    float** pcm = nullptr;
    int link = 0;
    const long n = ov_read_float(&s->vorbis, &pcm, 4096, &link);
    if (n == OV_HOLE) {
      ++holes;  // a gap in the data; decoding goes on after it
      continue;
    }
    if (n <= 0) return 0;
    // A chained section of another shape ends the sound.
    vorbis_info* info = ov_info(&s->vorbis, -1);
    if (!info || info->rate != s->rate || info->channels != s->sourceChannels) return 0;
    s->pending.samples.resize(static_cast<size_t>(n) * s->outChannels);
    s->pending.next = 0;
    for (long f = 0; f < n; ++f) {
      float in[AudioMaxSourceChannels];
      for (int c = 0; c < s->sourceChannels; ++c) in[c] = pcm[c][f];
      putFrame(s, in, s->sourceChannels, s->pending.samples.data() + static_cast<size_t>(f) * s->outChannels);
    }
    return 1;
  }
  return 0;
}

// ---- FLAC ----

FLAC__StreamDecoderReadStatus flacRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                       void* user) {
  AudioStream* s = static_cast<AudioStream*>(user);
  if (*bytes == 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
  *bytes = sourceRead(s->source, buffer, *bytes);
  return *bytes ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__bool flacEof(const FLAC__StreamDecoder*, void* user) {
  const AudioStream* s = static_cast<AudioStream*>(user);
  return s->source.pos >= s->source.size;
}

FLAC__StreamDecoderWriteStatus flacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const buffer[], void* user) {
  AudioStream* s = static_cast<AudioStream*>(user);
  const int channels = static_cast<int>(frame->header.channels);
  int bits = static_cast<int>(frame->header.bits_per_sample);
  if (bits < 1 || bits > 32) bits = s->flacBits;
  if (s->sourceChannels == 0) {
    // No STREAMINFO: the first frame tells the shape.
    const int rate = static_cast<int>(frame->header.sample_rate);
    if (!validShape(rate, channels)) return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    s->rate = rate;
    s->sourceChannels = channels;
    s->outChannels = outChannelsFor(channels);
  }
  if (channels < 1 || channels > AudioMaxSourceChannels || bits < 1 || bits > 32)
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  const double scale = 1.0 / static_cast<double>(int64_t(1) << (bits - 1));
  const size_t n = frame->header.blocksize;  // at most 65535
  s->pending.samples.resize(n * s->outChannels);
  s->pending.next = 0;
  for (size_t f = 0; f < n; ++f) {
    float in[AudioMaxSourceChannels];
    for (int c = 0; c < channels; ++c) in[c] = static_cast<float>(buffer[c][f] * scale);
    putFrame(s, in, channels, s->pending.samples.data() + f * s->outChannels);
  }
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void flacMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* user) {
  AudioStream* s = static_cast<AudioStream*>(user);
  if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
  const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
  s->flacBits = static_cast<int>(info.bits_per_sample);
  if (validShape(static_cast<int>(info.sample_rate), static_cast<int>(info.channels))) {
    s->rate = static_cast<int>(info.sample_rate);
    s->sourceChannels = static_cast<int>(info.channels);
  } else {
    s->failed = 1;
  }
}

void flacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {
  // Lost sync and bad frames are skipped by the decoder; what decodes plays.
}

// Decodes the next frame into the pending block; returns 0 at the end or on an error.
int fillFlac(AudioStream* s) {
  // Each round consumes input, so a run of rounds without a frame means the
  // rest of the data is garbage; a cap keeps a pathological stream from spinning.
  for (int round = 0; round < 4096; ++round) {
    s->pending.samples.clear();
    s->pending.next = 0;
    const int64_t before = s->source.pos;
    if (!FLAC__stream_decoder_process_single(s->flac) || s->failed) return 0;
    if (!s->pending.samples.empty()) return 1;
    const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(s->flac);
    if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED) return 0;
    if (s->source.pos == before && round > 16) return 0;
  }
  return 0;
}

int openFlac(AudioStream* s) {
  s->flac = FLAC__stream_decoder_new();
  if (!s->flac) return 0;
  FLAC__stream_decoder_set_md5_checking(s->flac, false);
  if (FLAC__stream_decoder_init_stream(s->flac, flacRead, nullptr, nullptr, nullptr, flacEof, flacWrite,
                                       flacMetadata, flacError, s) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    return 0;
  if (!FLAC__stream_decoder_process_until_end_of_metadata(s->flac) || s->failed) return 0;
  if (s->sourceChannels == 0) {
    // Without STREAMINFO the first frame gives the shape; it is kept for playing.
    if (!fillFlac(s) || s->sourceChannels == 0) return 0;
  }
  return 1;
}

AudioStream* openStream(AudioStream* s, AudioFormat format) {
  s->format = format;
  int ok = 0;
  if (format == AudioWav) ok = openWav(s);
  else if (format == AudioOgg) ok = openVorbis(s);
  else if (format == AudioFlac) ok = openFlac(s);
  if (ok && !s->failed) {
    if (!s->outChannels) s->outChannels = outChannelsFor(s->sourceChannels);
    return s;
  }
  closeAudio(s);
  return nullptr;
}

AudioFormat formatOfSource(ByteSource& src) {
  unsigned char head[12];
  const size_t got = sourceRead(src, head, sizeof head);
  sourceSeek(src, 0);
  return audioFormatOf(head, got);
}

}  // namespace

AudioFormat audioFormatOf(const unsigned char* head, size_t size) {
  if (size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) return AudioWav;
  if (size >= 4 && std::memcmp(head, "OggS", 4) == 0) return AudioOgg;
  if (size >= 4 && std::memcmp(head, "fLaC", 4) == 0) return AudioFlac;
  return AudioUnknown;
}

AudioStream* openAudioFile(const std::string& path) {
  FILE* file = openAudioPath(path);
  if (!file) return nullptr;
  AudioStream* s = new (std::nothrow) AudioStream;
  if (!s) {
    std::fclose(file);
    return nullptr;
  }
  s->source.file = file;
  int64_t size = -1;
  if (seekFile(file, 0, SEEK_END) == 0) size = tellFile(file);
  if (size <= 0 || seekFile(file, 0, SEEK_SET) != 0) {
    closeAudio(s);
    return nullptr;
  }
  s->source.size = size;
  const AudioFormat format = formatOfSource(s->source);
  if (format == AudioUnknown) {
    closeAudio(s);
    return nullptr;
  }
  return openStream(s, format);
}

AudioStream* openAudioBytesAs(const std::string& bytes, AudioFormat format) {
  if (format == AudioUnknown) return nullptr;
  AudioStream* s = new (std::nothrow) AudioStream;
  if (!s) return nullptr;
  s->source.data = reinterpret_cast<const unsigned char*>(bytes.data());
  s->source.size = static_cast<int64_t>(bytes.size());
  return openStream(s, format);
}

AudioStream* openAudioBytes(const std::string& bytes) {
  return openAudioBytesAs(
      bytes, audioFormatOf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

AudioFormat audioFormat(AudioStream* stream) { return stream->format; }
int audioRate(AudioStream* stream) { return stream->rate; }
int audioChannels(AudioStream* stream) { return stream->outChannels; }

int readAudio(AudioStream* s, float* out, int frames) {
  if (frames <= 0) return 0;
  if (s->format == AudioWav) return s->failed ? 0 : readWav(s, out, frames);
  int done = 0;
  while (done < frames) {
    Pending& p = s->pending;
    if (p.next >= p.samples.size()) {
      if (s->failed) break;
      const int more = s->format == AudioOgg ? fillVorbis(s) : fillFlac(s);
      if (!more) {
        s->failed = 1;  // the end, or an error: nothing more comes
        p.samples.clear();
        p.next = 0;
        break;
      }
    }
    size_t take = (p.samples.size() - p.next) / s->outChannels;
    if (take > static_cast<size_t>(frames - done)) take = static_cast<size_t>(frames - done);
    std::memcpy(out + static_cast<size_t>(done) * s->outChannels, p.samples.data() + p.next,
                take * s->outChannels * sizeof(float));
    p.next += take * s->outChannels;
    done += static_cast<int>(take);
  }
  return done;
}

void closeAudio(AudioStream* s) {
  if (!s) return;
  if (s->vorbisOpen) ov_clear(&s->vorbis);
  if (s->flac) FLAC__stream_decoder_delete(s->flac);
  if (s->source.file) std::fclose(s->source.file);
  delete s;
}
