#pragma once
#include <QString>
#include <cstdint>

// The scrambled form of lesson files.
//
// A lesson file is an ordinary MP4 whose packets have their first one or two payload bytes
// changed with a one-byte constant K. The remuxer (QFFmpeg) writes that form and the media
// engine undoes it while decoding. Both take K as a parameter; the program reads it from
// Config.ini, section "Video", key "ScrambleByte" (decimal or 0x.. hex, default 0x80).
//
// Writing: n = length of the payload read as a zero-terminated string (counted on the
// original bytes); bytes 0 and 1 are processed when n > 1, otherwise byte 0 alone; a processed
// byte below K gets K added (modulo 256), one at or above K stays as it is.
// Reading: a stored first byte equal to K was a zero byte that the writer processed alone, so
// byte 0 alone is restored; otherwise the same choice of bytes, counted on the stored bytes. A
// processed byte at or above K is lowered by K. Only bytes that were below K before writing
// survive the round trip (for K above 0x80 also only those that did not pass 255).
namespace LessonScramble {

constexpr std::uint8_t DefaultByte = 0x80;

// Scrambles (writer side) the start of one packet payload in place.
void scramble(std::uint8_t *data, int size, std::uint8_t k);
// Restores (reader side) the start of one stored packet payload in place.
void descramble(std::uint8_t *data, int size, std::uint8_t k);

// The readings of a stored packet start, most likely first. A byte that descramble() lowers
// was either that stored byte (an original at or above K, which the writer kept) or the byte
// minus K, so a stored start has up to four readings: the restored one (descramble()), then
// byte 0 kept as stored, byte 1 kept as stored, both kept. Only bytes that descramble() lowers
// have a second reading; readings equal to an earlier one are left out. Writes the first two
// bytes of each reading to starts (bytes past the payload stay 0) and returns their number
// (1 to 4; 0 for an empty payload).
constexpr int MaxReadings = 4;
int readings(const std::uint8_t *stored, int size, std::uint8_t k, std::uint8_t starts[MaxReadings][2]);

// True when the start of an original packet does not come back by descramble() once
// scrambled: a processed byte at or above K. The reader then needs another reading.
bool isAmbiguous(const std::uint8_t *original, int size, std::uint8_t k);

// Reads "Video/ScrambleByte" from the INI file at iniPath; DefaultByte when the file or the key
// is missing or the value is not a number from 0 to 255.
std::uint8_t readScrambleByte(const QString &iniPath);
// The setting of this program: Config.ini beside the executable, unless an override was set.
std::uint8_t scrambleByteSetting();
// Makes scrambleByteSetting() read another INI file (tests); an empty path restores the default.
void setConfigPathOverride(const QString &iniPath);

} // namespace LessonScramble
