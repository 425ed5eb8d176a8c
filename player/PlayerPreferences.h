#pragma once

// The player's volume and speed, kept across runs in two optional store
// values. They are read when a player opens, never by the start-up sequence:
// a value that is missing, unreadable or out of range gives the default.
namespace PlayerPreferences {

constexpr int kDefaultVolume = 50;

// VolumePlayer, 0 to 100.
int volume();
// VelocidadePlayer, as an index of PlaybackSpeed ("1x" by default).
int speedIndex();

// Failures to store are logged only: the player goes on with the value.
void storeVolume(int volume);
void storeSpeedIndex(int index);

} // namespace PlayerPreferences
