#pragma once
// CTokenizer: cuts a text at a set of separator characters, one token of read-ahead.

#include "foundation/qim_string.h"

#include <string>

class CTokenizer {
public:
    CTokenizer(const char *text, const char *separators, bool returnSeparators = false);
    virtual ~CTokenizer() = default;

    virtual bool HasMoreTokens() const { return !current_.IsEmpty(); }
    virtual CString NextToken();

private:
    void ReadToken();

    std::string text_;
    CString separators_;
    CString current_;
    size_t position_ = 0;
    bool returnSeparators_;
};
