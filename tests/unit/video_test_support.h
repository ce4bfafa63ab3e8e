#pragma once
// Video clips for tests, made with the ffmpeg command's own generators once per test run.

#include <cstdint>
#include <initializer_list>
#include <string>

// Path of a generated clip, made on first use in a scratch directory that lives for the process;
// empty when ffmpeg could not make it. Clips:
//  "colours.webm"  VP9, 64 x 48 at 10 fps, 3 s: red, then green, then blue, one second each
//  "sine.webm"     VP8 + Opus, 32 x 24 at 10 fps, 1 s, a 440 Hz sine at 48 kHz
//  "flashes.webm"  VP8 + Opus, 32 x 24 at 25 fps, 20 s: each second starts with 80 ms of white
//                  picture and a 1 kHz beep, silent and black otherwise
//  "tone.webm"     VP8 + Vorbis, 32 x 24 at 10 fps, 0.5 s, a 440 Hz sine at 44.1 kHz
//  "silent.webm"   VP8 only, 32 x 24 at 10 fps, 0.5 s of colour bars
std::string TestClip(const std::string &name);

// Runs a program with its arguments (no shell); true when it exits with 0.
bool RunProgram(const std::string &program, const std::initializer_list<std::string> &args);

// Red, green and blue of the BGRA pixel at (x, y) of a picture `width` pixels wide.
struct Rgb {
    int r, g, b;
};
Rgb PixelAt(const uint8_t *bgra, int width, int x, int y);
