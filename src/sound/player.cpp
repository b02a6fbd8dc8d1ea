#include "sound/player.h"

std::atomic<int> soundUnavailable{0};
std::atomic<int> soundPlaying{0};
std::atomic<int> stopSound{0};

// Sound output is not connected yet: a cycle's sound ends at once, so each
// alarm cycle lasts its minimum length.
void playAlarmSound() {
  if (soundUnavailable) return;
  soundPlaying = 1;
  stopSound = 0;
  soundPlaying = 0;
}
