/*
 * Out-of-line parts of the LightWave chunk reader: identifier text for logs, NUL-terminated
 * strings with their pad byte, and packed colours. Each read stays within the current chunk's
 * limit.
 */
#include "importers/lightwave/qim_lwo_chunk.h"

#include <cstring>
#include <string>

CString LwoIdText(uint32_t id)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        // Byte i is taken from the top down, so LwoId("FACE") gives back "FACE"; any byte outside
        // printable ASCII shows as '?'.
        const char ch = static_cast<char>(id >> (24 - 8 * i));
        text[static_cast<size_t>(i)] = (ch >= 32 && ch < 127) ? ch : '?';
    }
    return CString(text);
}

CString CLwoChunkReader::ReadString()
{
    const size_t available = GetRemaining();
    if (available == 0)
        return CString();
    const uint8_t *start = Data() + GetPosition();
    const void *nul = std::memchr(start, 0, available);
    // With no NUL before the limit, the rest of the chunk is the string and the reader ends at the
    // limit.
    if (!nul) {
        SkipToLimit();
        return CString(std::string(reinterpret_cast<const char *>(start), available));
    }
    const size_t length = static_cast<size_t>(static_cast<const uint8_t *>(nul) - start);
    CString text(std::string(reinterpret_cast<const char *>(start), length));
    Skip(length + 1);
    // Strings keep an even length: "ab" plus its NUL is 3 bytes, so a pad byte follows; "abc" plus
    // its NUL is 4, so none does.
    if ((length + 1) % 2 == 1)
        Skip(1);
    return text;
}

uint32_t CLwoChunkReader::ReadColor24()
{
    const uint8_t *p = ReadBytes(4);
    // The fourth byte is read and dropped; when ReadBytes gives null the colour is 0.
    return p ? uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]) : 0;
}
