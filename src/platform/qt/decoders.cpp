// The sound decoders' calls on Linux, loaded with the first file they decode.
//
// The shared decoding code calls libvorbisfile and libFLAC by name. Linked
// at start, the two libraries (with libvorbis and libogg) cost some 260 kB
// of resident memory in a program that may never play a sound file: the
// loader reads their symbol tables and relocates them, and the first fault
// in each maps a whole window of its code. The Qt backend defines these
// calls itself instead and forwards each to the library, opened (dlopen)
// at the first call. The libraries are the ones the program was built
// against, named by the sonames that the build read from them. Without a
// library its calls fail as the decoders report a file they cannot read.
#include <dlfcn.h>

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

namespace {

void* vorbisfile() {
  static void* const lib = dlopen(TALLBELL_VORBISFILE_SONAME, RTLD_NOW | RTLD_LOCAL);
  return lib;
}

void* flac() {
  static void* const lib = dlopen(TALLBELL_FLAC_SONAME, RTLD_NOW | RTLD_LOCAL);
  return lib;
}

// The library's own function of the name, or null.
template <typename F>
F* find(void* lib, const char* name) {
  return lib ? reinterpret_cast<F*>(dlsym(lib, name)) : nullptr;
}

}  // namespace

// Each call finds its function once (a thread-safe static); the symbol
// names match the declarations of the headers, so a signature that changed
// there fails to build here.
#define TALLBELL_FORWARD(lib, name) static auto* const real = find<decltype(::name)>(lib(), #name)

extern "C" {

int ov_open_callbacks(void* datasource, OggVorbis_File* vf, const char* initial, long ibytes,
                      ov_callbacks callbacks) {
  TALLBELL_FORWARD(vorbisfile, ov_open_callbacks);
  return real ? real(datasource, vf, initial, ibytes, callbacks) : OV_EFAULT;
}

vorbis_info* ov_info(OggVorbis_File* vf, int link) {
  TALLBELL_FORWARD(vorbisfile, ov_info);
  return real ? real(vf, link) : nullptr;
}

long ov_read_float(OggVorbis_File* vf, float*** pcm_channels, int samples, int* bitstream) {
  TALLBELL_FORWARD(vorbisfile, ov_read_float);
  return real ? real(vf, pcm_channels, samples, bitstream) : OV_EFAULT;
}

int ov_clear(OggVorbis_File* vf) {
  TALLBELL_FORWARD(vorbisfile, ov_clear);
  return real ? real(vf) : OV_EFAULT;
}

FLAC__StreamDecoder* FLAC__stream_decoder_new(void) {
  TALLBELL_FORWARD(flac, FLAC__stream_decoder_new);
  return real ? real() : nullptr;
}

void FLAC__stream_decoder_delete(FLAC__StreamDecoder* decoder) {
  TALLBELL_FORWARD(flac, FLAC__stream_decoder_delete);
  if (real) real(decoder);
}

FLAC__bool FLAC__stream_decoder_set_md5_checking(FLAC__StreamDecoder* decoder, FLAC__bool value) {
  TALLBELL_FORWARD(flac, FLAC__stream_decoder_set_md5_checking);
  return real ? real(decoder, value) : false;
}

FLAC__StreamDecoderInitStatus FLAC__stream_decoder_init_stream(
    FLAC__StreamDecoder* decoder, FLAC__StreamDecoderReadCallback read_callback,
    FLAC__StreamDecoderSeekCallback seek_callback, FLAC__StreamDecoderTellCallback tell_callback,
    FLAC__StreamDecoderLengthCallback length_callback, FLAC__StreamDecoderEofCallback eof_callback,
    FLAC__StreamDecoderWriteCallback write_callback,
    FLAC__StreamDecoderMetadataCallback metadata_callback,
    FLAC__StreamDecoderErrorCallback error_callback, void* client_data) {
  TALLBELL_FORWARD(flac, FLAC__stream_decoder_init_stream);
  if (!real) return FLAC__STREAM_DECODER_INIT_STATUS_MEMORY_ALLOCATION_ERROR;
  return real(decoder, read_callback, seek_callback, tell_callback, length_callback, eof_callback,
              write_callback, metadata_callback, error_callback, client_data);
}

FLAC__bool FLAC__stream_decoder_process_single(FLAC__StreamDecoder* decoder) {
  TALLBELL_FORWARD(flac, FLAC__stream_decoder_process_single);
  return real ? real(decoder) : false;
}

FLAC__bool FLAC__stream_decoder_process_until_end_of_metadata(FLAC__StreamDecoder* decoder) {
  TALLBELL_FORWARD(flac, FLAC__stream_decoder_process_until_end_of_metadata);
  return real ? real(decoder) : false;
}

FLAC__StreamDecoderState FLAC__stream_decoder_get_state(const FLAC__StreamDecoder* decoder) {
  TALLBELL_FORWARD(flac, FLAC__stream_decoder_get_state);
  return real ? real(decoder) : FLAC__STREAM_DECODER_ABORTED;
}

}  // extern "C"
