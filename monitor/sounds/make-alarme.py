#!/usr/bin/env python3
"""Writes alarme.wav, the alarm chime: two short tones (880 Hz, then
1320 Hz), 16-bit mono at 22050 Hz, with soft edges so that it never clicks.
Run it again only to change the sound; the WAV is kept in the repository."""
import math
import struct
import sys
import wave

RATE = 22050
TONES = ((880.0, 0.12), (1320.0, 0.16))
AMPLITUDE = 0.45 * 32767
FADE = 0.01

frames = bytearray()
for hz, seconds in TONES:
    count = int(RATE * seconds)
    fade = int(RATE * FADE)
    for i in range(count):
        edge = min(1.0, i / fade, (count - 1 - i) / fade)
        frames += struct.pack('<h', int(AMPLITUDE * edge * math.sin(2 * math.pi * hz * i / RATE)))

out = sys.argv[1] if len(sys.argv) > 1 else 'alarme.wav'
with wave.open(out, 'wb') as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(bytes(frames))
