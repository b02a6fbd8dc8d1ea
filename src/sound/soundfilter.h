// The file-dialog filter of the sound panel's browse button: every type the
// alarm player can play, the system's media types included, and the browse
// dialog itself.
#pragma once
#include <string>
#include <utility>
#include <vector>

// The "mci extensions" keys in stored order; the one key "*.*" when the
// system has no such list (the profile lookup's fallback text).
std::vector<std::string> mediaExtensionKeys();

// Pattern list "*.a;*.b;..." from the media extension keys. exclude and
// include are comma-separated extension lists; when either is non-empty, a
// key is left out when its lower-cased form followed by "," occurs anywhere
// in exclude + "," + include, and the include items are appended at the end.
// Keys are added as stored, case unchanged.
std::string buildMediaPattern(const std::vector<std::string>& keys, const std::string& exclude,
                              const std::string& include);
// The same over the system's list.
std::string buildMediaPattern(const std::string& exclude, const std::string& include);

// The browse dialog's filter text: all playable files, the media types, then
// Wave, Ogg and FLAC alone.
std::string buildSoundFilter();

// Opens the file-open dialog for a sound file (empty title, no file
// preselected, first filter choice active); returns the chosen path, or ""
// when the user cancelled.
std::string browseSoundFile(int owner);
