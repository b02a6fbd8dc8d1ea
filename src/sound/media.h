// The media-command layer: sound files the engine does not decode (MP3, WMA,
// MIDI, ...) play through the operating system's text-command media
// interface. Each operation builds one command, sends it and turns the reply
// into a number. Devices are addressed by the alias "sound" + number.
#pragma once
#include <string>

// The device type registered for the path's extension (the text after the
// last "." of the file name, as typed) in "mci extensions"; "" when none.
std::string mediaDeviceType(const std::string& path);
// Opens path as alias number with its device type, then sets the time format
// to milliseconds. Returns the open's status; -1 (nothing sent) when number
// is 0, the file is missing or empty, or no device type is registered.
int mediaOpen(int number, const std::string& path);
// Time format 0 "ms", 1 "hms", 2 "samples"; -1 when number is 0.
int mediaTimeFormat(int number, int format);
int mediaPlay(int number);
// 0 playing, 1 paused, 2 stopped, 3 not ready, -1 any other reply (or number 0).
int mediaMode(int number);
// Volume 0..1000; -1 (nothing sent) when number is 0 or the volume is out of range.
int mediaVolume(int number, int volume);
int mediaClose(int number);
