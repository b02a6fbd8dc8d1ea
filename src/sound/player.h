// The alarm sound player: plays the configured sound once on the calling
// thread and returns when it ended or a stop was requested.
#pragma once
#include <atomic>

// Set at start-up when the sound engine could not be initialised.
extern std::atomic<int> soundUnavailable;
// 1 while a player runs.
extern std::atomic<int> soundPlaying;
// Asks the player to end the current sound now.
extern std::atomic<int> stopSound;

// Plays the current settings' alarm sound once (thread body).
void playAlarmSound();
