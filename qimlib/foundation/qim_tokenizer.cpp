/*
 * Keeps one token read ahead in current_. HasMoreTokens only asks whether that token is non-empty,
 * and NextToken returns it and reads the next. Runs of separators are skipped, or with
 * returnSeparators each separator comes back as a token of its own.
 */
#include "foundation/qim_tokenizer.h"

#include <cstring>

CTokenizer::CTokenizer(const char *text, const char *separators, bool returnSeparators)
    : text_(text ? text : ""), separators_(separators), returnSeparators_(returnSeparators)
{
    ReadToken();
}

CString CTokenizer::NextToken()
{
    CString token = current_;
    ReadToken();
    return token;
}

void CTokenizer::ReadToken()
{
    std::string token;
    const char *separators = separators_.GetBuffer();
    while (position_ < text_.size()) {
        const char ch = text_[position_];
        // strchr would match the separators' terminator, hence the zero test.
        const bool isSeparator = ch != '\0' && std::strchr(separators, ch) != nullptr;
        if (!isSeparator) {
            token += ch;
            ++position_;
            continue;
        }
        // A separator that ends a token already begun stays unread for the next call.
        if (!token.empty())
            break;
        ++position_;
        if (returnSeparators_) {
            token = ch;
            break;
        }
    }
    current_ = CString(token);
}
