/*
 * Converts between UTF-8 bytes and code points. DecodeUtf8 reads one lead byte at a time and
 * accepts a sequence only when all of its continuation bytes are present and the value is in
 * range. Otherwise it emits U+FFFD and consumes only the lead byte.
 */
#include "platform/text/qim_utf8.h"

namespace qim::platform {

void DecodeUtf8(const char *text, size_t length, std::vector<uint32_t> &codepoints, std::vector<uint32_t> &offsets)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        uint32_t cp = kReplacementChar;
        size_t extra = 0;
        uint32_t minimum = 0;
        // Leads 0xC0, 0xC1 and 0xF5 and above start no sequence, which rules out overlong two-byte
        // forms and values past U+10FFFF at the lead.
        if (lead < 0x80) {
            cp = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, cp = lead & 0x1Fu, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, cp = lead & 0x0Fu, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, cp = lead & 0x07u, minimum = 0x10000;
        }
        // On failure only the lead is consumed: E2 82 at the end of the input gives two U+FFFD,
        // one for E2 and then one for 82 read as a stray continuation byte.
        size_t used = 1;
        if (extra > 0) {
            bool ok = true;
            for (size_t k = 1; ok && k <= extra; ++k) {
                if (i + k >= length || (bytes[i + k] & 0xC0) != 0x80)
                    ok = false;
                else
                    cp = (cp << 6) | (bytes[i + k] & 0x3Fu);
            }
            // `minimum` rejects overlong three- and four-byte forms. The range check rejects leads
            // from 0xF4 that go past U+10FFFF, and surrogates are rejected too.
            if (ok && cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF))
                used = extra + 1;
            else
                cp = kReplacementChar;
        } else if (lead >= 0x80) {
            cp = kReplacementChar;
        }
        codepoints.push_back(cp);
        // Offsets are stored as 32 bits, so they wrap for inputs of 4 GiB or more.
        offsets.push_back(uint32_t(i));
        i += used;
    }
}

void AppendUtf8(uint32_t cp, std::vector<char> &out)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacementChar;
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // Example: 0x20AC gives 0xE2, 0x82, 0xAC.
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

} // namespace qim::platform
