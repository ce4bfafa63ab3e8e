#pragma once
// Plain-file helpers: existence, copy, and the length-prefixed strings of binary files.

#include "foundation/qim_string.h"

#include <cstdio>

class CStdFile;

// True when the file opens for reading.
bool FileExists(const CString &path);
// Copies a file; fails when the target exists already.
bool CopyFile(const CString &from, const CString &to);

// A 32-bit little-endian length, then the characters without a terminator.
bool WriteFileString(std::FILE *file, const CString &text);
bool WriteFileString(CStdFile &file, const CString &text);
// Reads a string written by WriteFileString into `text`. False, with `text` empty, when the file
// ends early or the length is negative: the length is never trusted beyond what the file holds.
bool ReadFileString(std::FILE *file, CString &text);
bool ReadFileString(CStdFile &file, CString &text);
