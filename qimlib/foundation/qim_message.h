#pragma once
// The engine's two ways of talking to the developer: a warning box and a debugger line.

// Formats into one 1024-byte buffer (longer text is cut) and shows it in a box captioned "Message".
void ShowMessage(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats into the same buffer and sends the text to the debugger output.
void DebugPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
