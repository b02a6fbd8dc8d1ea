// The alarm sound player: plays the configured sound once and returns when it
// ended, a stop was requested or the playing-time limit ran out (with a short
// fade-out). Built-in sounds are synthesized, WAV, Ogg Vorbis and FLAC files
// go to the platform's sound engine, every other file to the media layer.
// All of them use sound slot 1 or media alias 1.
#pragma once
#include <atomic>
#include <string>

// Set at start-up when the sound engine could not be initialised.
extern std::atomic<int> soundUnavailable;
// 1 while a player plays.
extern std::atomic<int> soundPlaying;
// Asks the player to end the current sound now.
extern std::atomic<int> stopSound;

enum SoundKind { SoundNone = 0, SoundBuiltin, SoundWave, SoundOgg, SoundFlac, SoundMedia };

// The way a sound of this source and resolved file path is played: by the
// lower-cased extension of the file name for source 2.
SoundKind soundKind(int soundSource, const std::string& path);

// Plays the current settings' alarm sound once (thread body). When another
// player holds the slot (a preview, or a round that is still ending), it is
// stopped and awaited first, so that two players never share slot 1.
void playAlarmSound();

// The settings panel's preview (thread body): plays the sound the panel
// shows. A preview never interrupts an alarm: while an alarm's sound holds
// the slot it plays nothing.
void previewSound();

// The settings panel's part of the preview, filled in by the settings window.
// Both are called on the preview's thread, only while the main window exists.
struct PreviewPanel {
  // Copies the panel's sound fields into the current settings.
  void (*readSoundFields)() = nullptr;
  // Puts the panel into its playing (1) or idle (0) state: the source,
  // volume, balance and duration controls and the preview button's image.
  void (*showPlaying)(int playing) = nullptr;
};
extern PreviewPanel previewPanel;
