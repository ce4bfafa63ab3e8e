/*
 * Finds a key's full value by reading the script through NextScriptLine, so comments and blank
 * lines are skipped as the parser skips them. It then matches the key as a whole name and returns
 * the text after "=" with outer blanks and tabs removed.
 */
#include "foundation/qim_script_value.h"

#include "foundation/qim_script_stream.h"
#include "platform/files/qim_fs.h"

#include <cstdio>
#include <cstring>

std::string ReadWholePropertyValue(const std::string &path, const char *key)
{
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "rt");
    if (!file || !key || !*key)
        return std::string();
    CScriptStream stream(file.get());
    const size_t keyLength = std::strlen(key);
    while (!stream.Failed()) {
        char *text = nullptr;
        size_t length = 0;
        // Only lines to use (0) are examined; empty, comment and blank lines (-1, -2, -3) are
        // passed over.
        if (NextScriptLine(stream, text, length) != 0)
            continue;
        // Requiring at least one character after the key keeps text[at] inside the line;
        // "transitions = x" then fails for key "transition" at the 's'.
        if (length <= keyLength || std::strncmp(text, key, keyLength) != 0)
            continue;
        // The name ends at a blank, a tab or "=", as the parser cuts it.
        size_t at = keyLength;
        const char next = text[at];
        if (next != ' ' && next != '\t' && next != '=')
            continue;
        while (at < length && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        if (at >= length || text[at] != '=')
            continue;
        ++at;
        while (at < length && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        size_t end = length;
        // E.g. "transition = fade 0.5  " gives "fade 0.5".
        while (end > at && (text[end - 1] == ' ' || text[end - 1] == '\t'))
            --end;
        return std::string(text + at, end - at);
    }
    return std::string();
}
