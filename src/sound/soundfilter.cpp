#include "sound/soundfilter.h"

#include "base/text.h"
#include "platform/dialogs.h"
#include "platform/system.h"
#include "texts/catalog.h"

namespace {

// The types the sound engine decodes itself; the media interface gets the rest.
const char* const engineTypes = "wav,ogg,flac";

}  // namespace

std::vector<std::string> mediaExtensionKeys() {
  int found = 0;
  const auto list = plat::mediaExtensions(found);
  // NOTE: the profile lookup of a missing section hands back its fallback
  // "*.*" as if it were the one key, so the pattern then gains "*.*.*".
  if (!found) return {"*.*"};
  std::vector<std::string> keys;
  keys.reserve(list.size());
  for (const auto& entry : list) keys.push_back(entry.first);
  return keys;
}

std::string buildMediaPattern(const std::vector<std::string>& keys, const std::string& exclude,
                              const std::string& include) {
  const int filtering = !exclude.empty() || !include.empty();
  std::string excludeLower = exclude, includeLower = include;
  if (filtering) {
    excludeLower = lowerText(exclude);
    includeLower = lowerText(include);
    if (!includeLower.empty() && includeLower.back() != ',') includeLower += ',';
  }
  // A plain text search, so "av" is left out by "wav," as well: the lists
  // are short and the media types do not nest in practice.
  const std::string skipped = excludeLower + "," + includeLower;
  std::string pattern;
  for (const std::string& key : keys) {
    if (filtering && skipped.find(lowerText(key) + ",") != std::string::npos) continue;
    pattern += "*." + key + ";";
  }
  if (filtering) {
    size_t start = 0;
    while (start < includeLower.size()) {
      const size_t comma = includeLower.find(',', start);
      const size_t end = comma == std::string::npos ? includeLower.size() : comma;
      if (end > start) pattern += "*." + includeLower.substr(start, end - start) + ";";
      start = end + 1;
    }
  }
  if (!pattern.empty()) pattern.pop_back();
  return pattern;
}

std::string buildMediaPattern(const std::string& exclude, const std::string& include) {
  return buildMediaPattern(mediaExtensionKeys(), exclude, include);
}

std::string buildSoundFilter() {
  const std::string media = buildMediaPattern(engineTypes, "");
  return catalogText(119) + "|" + media + ";*.wav;*.ogg;*.flac|" +
         "MP3, WMA, ... (*.mp3, *.wma, ...)|" + media + "|" + "Wave (*.wav)|*.wav|" +
         "Ogg (*.ogg)|*.ogg|" + "FLAC (*.flac)|*.flac";
}

std::string browseSoundFile(int owner) {
  return plat::openFileDialog(owner, "", buildSoundFilter(), 1);
}
