#pragma once
// CFileWatch: notices files created, written, replaced or removed under a directory tree (inotify).

#include <cstdint>
#include <map>
#include <string>

namespace qim::platform {

class CFileWatch {
public:
    CFileWatch() = default;
    ~CFileWatch();
    CFileWatch(const CFileWatch &) = delete;
    CFileWatch &operator=(const CFileWatch &) = delete;

    // Watches `directory` and every directory below it (directories made later too). False when the
    // system gives no watch (the watch then reports nothing). With `skipTopFiles` only the folders
    // count: files directly in `directory` (a program's logs, settings, screenshots) change unnoticed.
    bool Start(const std::string &directory, bool skipTopFiles = false);
    void Stop();
    bool IsWatching() const { return fd_ >= 0; }

    // Never waits. True once a change has come and the tree has then been quiet for `quietMs`
    // (an editor or a copy writes a file in several steps); the change is taken by this call.
    // `changed` gets the path of the last file that changed.
    bool Poll(uint32_t nowMs, uint32_t quietMs, std::string *changed = nullptr);

private:
    void AddTree(const std::string &directory, int depth);
    void Drain(uint32_t nowMs);

    int fd_ = -1;
    int topWatch_ = -1;
    bool skipTopFiles_ = false;
    std::map<int, std::string> directories_;
    bool pending_ = false;
    uint32_t lastChangeMs_ = 0;
    std::string lastChanged_;
};

} // namespace qim::platform
