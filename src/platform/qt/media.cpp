// The text-command media interface on Linux, over GStreamer: each opened
// alias is a playbin (audio only) playing a file; the commands the program
// sends are open, set (time format), play, pause, resume, stop, status
// (mode), setaudio (volume 0..1000) and close, with the Windows interface's
// replies and error numbers. The extension list comes from the types that
// the installed GStreamer elements can decode.
#include <dlfcn.h>
#include <gst/gst.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/media.h"
#include "platform/qt/internal.h"

namespace {

// Error numbers of the Windows interface (its error base 256 plus n).
enum {
  errUnrecognisedCommand = 256 + 5,
  errInvalidDeviceName = 256 + 7,
  errOutOfRange = 256 + 26,
  errDuplicateAlias = 256 + 33,
  errInvalidFile = 256 + 40,
  errMissingParameter = 256 + 61,
  errUnsupportedFunction = 256 + 18,
  errDeviceNotInstalled = 256 + 50,
};

struct Media {
  GstElement* pipe = nullptr;
  std::string mode = "stopped";  // as the status command reports it
  int atEnd = 0;                 // played to its end: the next play starts over
};

std::mutex mediaMutex;  // guards the aliases
std::map<std::string, Media> aliases;

// NOTE: GStreamer is loaded with the first media file or extension list,
// not at start: with the libraries it brings it would take a megabyte of a
// program that mostly plays its own sounds.
#define TALLBELL_GST_CALLS(X) \
  X(gst_init_check) \
  X(gst_filename_to_uri) \
  X(gst_element_factory_make) \
  X(g_object_set) \
  X(g_free) \
  X(gst_element_set_state) \
  X(gst_element_get_state) \
  X(gst_object_unref) \
  X(gst_element_get_bus) \
  X(gst_bus_pop_filtered) \
  X(gst_mini_object_unref) \
  X(gst_element_seek_simple) \
  X(gst_element_factory_list_filter) \
  X(gst_plugin_feature_list_free) \
  X(gst_element_factory_list_get_elements) \
  X(gst_type_find_factory_get_list) \
  X(gst_type_find_factory_get_caps) \
  X(gst_type_find_factory_get_extensions) \
  X(gst_caps_is_any) \
  X(gst_caps_get_size) \
  X(gst_structure_get_name) \
  X(gst_caps_get_structure)

struct GstCalls {
#define X(name) decltype(&::name) name = nullptr;
  TALLBELL_GST_CALLS(X)
#undef X
};
GstCalls gst;  // filled once by gstReady

int gstReady() {
  static std::once_flag once;
  static int ready = 0;
  std::call_once(once, [] {
    void* lib = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    // The GLib calls come from the libraries GStreamer itself brings.
    bool all = true;
#define X(name) \
  gst.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
  all = all && gst.name;
    TALLBELL_GST_CALLS(X)
#undef X
    ready = all && gst.gst_init_check(nullptr, nullptr, nullptr) ? 1 : 0;
  });
  return ready;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Words of a command; a double-quoted word keeps its blanks.
std::vector<std::string> words(const std::string& command) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && (command[i] == ' ' || command[i] == '\t')) ++i;
    if (i >= command.size()) break;
    if (command[i] == '"') {
      const size_t end = command.find('"', i + 1);
      out.push_back(command.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
      i = end == std::string::npos ? command.size() : end + 1;
    } else {
      const size_t end = command.find_first_of(" \t", i);
      out.push_back(command.substr(i, end == std::string::npos ? std::string::npos : end - i));
      i = end == std::string::npos ? command.size() : end;
    }
  }
  return out;
}

// Takes the end or an error of the stream from the pipeline's bus (mediaMutex held).
void takeBusMessages(Media& m) {
  GstBus* bus = gst.gst_element_get_bus(m.pipe);
  while (GstMessage* msg = gst.gst_bus_pop_filtered(bus, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
    m.mode = "stopped";
    m.atEnd = 1;
    gst.gst_mini_object_unref(GST_MINI_OBJECT_CAST(msg));
  }
  gst.gst_object_unref(bus);
}

// open "PATH" type TYPE alias NAME
int openMedia(const std::vector<std::string>& w) {
  if (w.size() < 2) return errMissingParameter;
  std::string alias;
  for (size_t i = 2; i + 1 < w.size(); ++i)
    if (lower(w[i]) == "alias") alias = lower(w[i + 1]);
  if (alias.empty()) alias = lower(w[1]);
  if (aliases.count(alias)) return errDuplicateAlias;
  if (!gstReady()) return errDeviceNotInstalled;
  gchar* uri = gst.gst_filename_to_uri(w[1].c_str(), nullptr);
  if (!uri) return errInvalidFile;
  GstElement* pipe = gst.gst_element_factory_make("playbin", nullptr);
  if (!pipe) {
    gst.g_free(uri);
    return errDeviceNotInstalled;
  }
  // Audio only: a video stream of the file is not shown.
  gst.g_object_set(pipe, "uri", uri, "flags", 0x2, nullptr);
  gst.g_free(uri);
  GstStateChangeReturn r = gst.gst_element_set_state(pipe, GST_STATE_PAUSED);
  if (r == GST_STATE_CHANGE_ASYNC) r = gst.gst_element_get_state(pipe, nullptr, nullptr, 5 * GST_SECOND);
  if (r == GST_STATE_CHANGE_FAILURE || r == GST_STATE_CHANGE_ASYNC) {
    gst.gst_element_set_state(pipe, GST_STATE_NULL);
    gst.gst_object_unref(pipe);
    return errInvalidFile;
  }
  Media& m = aliases[alias];
  m.pipe = pipe;
  return 0;
}

int command(const std::string& text, std::string& reply) {
  const std::vector<std::string> w = words(text);
  if (w.empty()) return errUnrecognisedCommand;
  const std::string verb = lower(w[0]);
  if (verb == "open") return openMedia(w);
  if (w.size() < 2) return errMissingParameter;
  auto it = aliases.find(lower(w[1]));
  if (it == aliases.end()) return errInvalidDeviceName;
  Media& m = it->second;
  takeBusMessages(m);
  if (verb == "close") {
    gst.gst_element_set_state(m.pipe, GST_STATE_NULL);
    gst.gst_object_unref(m.pipe);
    aliases.erase(it);
    return 0;
  }
  if (verb == "play" || verb == "resume") {
    if (m.atEnd) gst.gst_element_seek_simple(m.pipe, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
    m.atEnd = 0;
    if (gst.gst_element_set_state(m.pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return errInvalidFile;
    m.mode = "playing";
    return 0;
  }
  if (verb == "pause" || verb == "stop") {
    gst.gst_element_set_state(m.pipe, GST_STATE_PAUSED);
    m.mode = verb == "pause" ? "paused" : "stopped";
    return 0;
  }
  if (verb == "status") {
    if (w.size() < 3) return errMissingParameter;
    if (lower(w[2]) != "mode") return errUnsupportedFunction;
    reply = m.mode;
    return 0;
  }
  if (verb == "set") {
    // Only the time format is set; the program asks for no positions.
    return w.size() >= 5 && lower(w[2]) == "time" && lower(w[3]) == "format" ? 0 : errUnsupportedFunction;
  }
  if (verb == "setaudio") {
    if (w.size() < 5 || lower(w[2]) != "volume" || lower(w[3]) != "to") return errUnsupportedFunction;
    char* end = nullptr;
    const long v = std::strtol(w[4].c_str(), &end, 10);
    if (w[4].empty() || *end || v < 0 || v > 1000) return errOutOfRange;
    gst.g_object_set(m.pipe, "volume", static_cast<double>(v) / 1000.0, nullptr);
    return 0;
  }
  return errUnrecognisedCommand;
}

// 1 when an installed decoder, demuxer or parser accepts the caps.
int decodable(GstCaps* caps, GList* elements) {
  GList* fit = gst.gst_element_factory_list_filter(elements, caps, GST_PAD_SINK, FALSE);
  const int yes = fit != nullptr;
  gst.gst_plugin_feature_list_free(fit);
  return yes;
}

}  // namespace

namespace qtb {

std::vector<std::pair<std::string, std::string>> gstreamerExtensions(int& found) {
  std::vector<std::pair<std::string, std::string>> list;
  found = gstReady();
  if (!found) return list;
  GList* elements = gst.gst_element_factory_list_get_elements(
      GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_DEMUXER | GST_ELEMENT_FACTORY_TYPE_PARSER,
      GST_RANK_MARGINAL);
  std::set<std::string> seen;
  GList* finders = gst.gst_type_find_factory_get_list();
  for (GList* f = finders; f; f = f->next) {
    auto* finder = static_cast<GstTypeFindFactory*>(f->data);
    GstCaps* caps = gst.gst_type_find_factory_get_caps(finder);
    const gchar* const* exts = gst.gst_type_find_factory_get_extensions(finder);
    if (!caps || !exts || gst.gst_caps_is_any(caps) || gst.gst_caps_get_size(caps) == 0) continue;
    const std::string name = gst.gst_structure_get_name(gst.gst_caps_get_structure(caps, 0));
    // Sounds and the containers that carry them.
    const int sound = name.rfind("audio/", 0) == 0 || name == "application/ogg" ||
                      name == "video/quicktime" || name == "video/x-matroska" ||
                      name == "video/webm" || name == "video/x-ms-asf" || name == "application/x-id3";
    if (!sound || !decodable(caps, elements)) continue;
    for (int i = 0; exts[i]; ++i) {
      const std::string ext = lower(exts[i]);
      if (ext.empty() || !seen.insert(ext).second) continue;
      const std::string type = ext == "wav" ? "waveaudio"
                               : (ext == "mid" || ext == "midi" || ext == "rmi") ? "sequencer"
                                                                                 : "MPEGVideo";
      list.emplace_back(ext, type);
    }
  }
  gst.gst_plugin_feature_list_free(finders);
  gst.gst_plugin_feature_list_free(elements);
  std::sort(list.begin(), list.end());
  return list;
}

}  // namespace qtb

namespace plat {

int mediaCommand(const std::string& text, std::string* reply) {
  std::string answer;
  int status = 0;
  {
    std::lock_guard<std::mutex> g(mediaMutex);
    status = command(text, answer);
  }
  if (reply) *reply = answer;
  return status;
}

}  // namespace plat
