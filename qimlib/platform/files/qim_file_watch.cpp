/*
 * Watches a directory tree with one non-blocking inotify descriptor and turns its events into a
 * debounced change signal. Start opens the descriptor, and AddTree watches each non-hidden
 * directory below within depth and count limits, recording watch descriptor -> path. Poll drains
 * queued events without waiting, marking pending_ with the time and path of each relevant one,
 * watching new directories and forgetting removed ones. It reports once quietMs have passed since
 * the last event.
 */
#include "platform/files/qim_file_watch.h"

#include <cerrno>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qim::platform {
namespace {

constexpr uint32_t kMask = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM |
                           IN_ATTRIB | IN_DELETE_SELF;
// A presentation's resource folders sit a level or two deep; a link loop must not run forever.
constexpr int kMaxDepth = 8;
// A directory tree of thousands of folders is not a presentation; the watch stays bounded.
constexpr size_t kMaxDirectories = 4096;

bool IsDirectoryPath(const std::string &path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

CFileWatch::~CFileWatch() { Stop(); }

// Any earlier watch is stopped first; false when inotify is unavailable or the top directory
// cannot be watched, since directories_ then stays empty.
bool CFileWatch::Start(const std::string &directory, bool skipTopFiles)
{
    Stop();
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        return false;
    skipTopFiles_ = skipTopFiles;
    AddTree(directory.empty() ? "." : directory, 0);
    if (directories_.empty()) {
        Stop();
        return false;
    }
    return true;
}

// Closing the descriptor removes all its watches at once; pending changes are discarded.
void CFileWatch::Stop()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    directories_.clear();
    topWatch_ = -1;
    pending_ = false;
    lastChanged_.clear();
}

// Names starting with '.' are not descended into, and stat follows links, which kMaxDepth bounds.
// The count limit is checked before each add, so at most 4096 watches are made; depth 0 records
// the top watch.
void CFileWatch::AddTree(const std::string &directory, int depth)
{
    if (depth > kMaxDepth || directories_.size() >= kMaxDirectories)
        return;
    const int wd = inotify_add_watch(fd_, directory.c_str(), kMask | IN_ONLYDIR);
    if (wd < 0)
        return;
    directories_[wd] = directory;
    if (depth == 0)
        topWatch_ = wd;
    DIR *dir = opendir(directory.c_str());
    if (!dir)
        return;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name[0] == '.')
            continue;
        const std::string path = directory + "/" + name;
        if (IsDirectoryPath(path))
            AddTree(path, depth + 1);
    }
    closedir(dir);
}

// Reads until the non-blocking descriptor returns nothing. Events are a header plus event->len
// bytes of name, and an incomplete one at the end of a read stops parsing that read.
void CFileWatch::Drain(uint32_t nowMs)
{
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got <= 0)
            return; // EAGAIN: nothing more now
        size_t offset = 0;
        while (offset + sizeof(inotify_event) <= size_t(got)) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            const size_t size = sizeof(inotify_event) + event->len;
            if (offset + size > size_t(got))
                break;
            offset += size;
            // Events were lost, so a change is assumed without a path.
            if (event->mask & IN_Q_OVERFLOW) {
                pending_ = true;
                lastChangeMs_ = nowMs;
                continue;
            }
            const auto dir = directories_.find(event->wd);
            if (dir == directories_.end())
                continue;
            // The watch is gone, so its descriptor is forgotten; this alone is not counted as a
            // change.
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF)) {
                directories_.erase(dir);
                continue;
            }
            if (skipTopFiles_ && event->wd == topWatch_ && !(event->mask & IN_ISDIR))
                continue;
            const std::string name = event->len ? std::string(event->name) : std::string();
            // Editors' swap and backup files come and go beside the real one.
            if (!name.empty() && (name[0] == '.' || name.back() == '~'))
                continue;
            const std::string path = name.empty() ? dir->second : dir->second + "/" + name;
            // A directory created or moved in after Start is watched with its subtree; depth
            // counts from 1 here.
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)))
                AddTree(path, 1);
            pending_ = true;
            lastChangeMs_ = nowMs;
            lastChanged_ = path;
        }
    }
}

bool CFileWatch::Poll(uint32_t nowMs, uint32_t quietMs, std::string *changed)
{
    if (fd_ < 0)
        return false;
    Drain(nowMs);
    // Unsigned subtraction stays right across a wrap of nowMs. Example: last event at 1000, now
    // 1200, quietMs 250: 200 < 250, so nothing yet; at 1250 the change is taken.
    if (!pending_ || nowMs - lastChangeMs_ < quietMs)
        return false;
    pending_ = false;
    if (changed)
        *changed = lastChanged_;
    return true;
}

} // namespace qim::platform
