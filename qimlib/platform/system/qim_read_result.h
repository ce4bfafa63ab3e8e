#pragma once
// ReadResult: what every file reader returns. A reader never shows a message itself: it says
// whether it read its input and, when not, why; and what it left out of what it did read. The
// loader that called it shows these to the user.

#include <string>
#include <utility>
#include <vector>

namespace qim::platform {

class [[nodiscard]] ReadResult {
public:
    // Read.
    ReadResult() = default;
    // Not read; an empty reason means the loader has nothing to add (the file was not there).
    static ReadResult Failure(std::string reason)
    {
        ReadResult result;
        result.ok_ = false;
        result.reason_ = std::move(reason);
        return result;
    }

    // Read, but this part was left out; the loader shows each such note as a message of its own.
    void LeftOut(std::string note) { leftOut_.push_back(std::move(note)); }

    bool Ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const std::string &Reason() const { return reason_; }
    const std::vector<std::string> &WhatWasLeftOut() const { return leftOut_; }

private:
    bool ok_ = true;
    std::string reason_;
    std::vector<std::string> leftOut_;
};

} // namespace qim::platform
