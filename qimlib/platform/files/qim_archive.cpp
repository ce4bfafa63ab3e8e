/*
 * Mounts archive files through PhysicsFS and maps paths of the disk onto their entries.
 * MountArchive resolves the archive path, and OpenArchive mounts each real path once, shared
 * through weak pointers in g_archives. OpenArchive indexes the regular files by lower-case name
 * and, for plain zips, keeps a descriptor and parsed directory for one-call reads. Each requested
 * view then joins g_views under the mount's id, and lookups normalise a path and try views newest
 * first. g_mutex guards the views, the archive map and the id counter; g_physfsMutex guards init,
 * deinit, mounting, indexing and unmounting.
 */
#include "platform/files/qim_archive.h"

#include "platform/files/qim_fs.h"
#include "platform/files/qim_zip_directory.h"

#include <physfs.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace qim::platform {
namespace {

// An entry claiming more than this is refused: its size comes from the archive and would be
// allocated whole by a reader.
constexpr PHYSFS_sint64 kMaxArchivedFileBytes = PHYSFS_sint64(1) << 30;
// Folders nest no deeper than this in any archive a program ships.
constexpr int kMaxFolderDepth = 64;

// Guards g_physfsUsers together with the mount, index and unmount calls made in this file.
std::mutex g_physfsMutex;
int g_physfsUsers = 0;

// Counts one user of PhysicsFS, initialising it for the first user unless it is already
// initialised; false, with no count taken, when init fails. Each true return is matched by the
// ReleasePhysfs in MountedArchive's destructor.
bool AcquirePhysfs()
{
    std::lock_guard<std::mutex> lock(g_physfsMutex);
    if (g_physfsUsers == 0 && !PHYSFS_isInit() && !PHYSFS_init(nullptr))
        return false;
    ++g_physfsUsers;
    return true;
}

// Drops one user; the last one deinitialises PhysicsFS.
void ReleasePhysfs()
{
    std::lock_guard<std::mutex> lock(g_physfsMutex);
    if (--g_physfsUsers == 0)
        PHYSFS_deinit();
}

// One archive in PhysicsFS's search path, under its own mount point; it leaves the search path
// when the last view and the last file open from it let go.
struct MountedArchive {
    // Absolute disk path of the archive: the key in g_archives and the name PHYSFS_unmount takes.
    std::string real;
    // "/qim-archive-N", so each archive's files sit apart in PhysicsFS's tree and never mix with
    // another archive's.
    std::string point;
    bool mounted = false;
    // Lower-case name inside the archive -> PhysicsFS path.
    std::unordered_map<std::string, std::string> files;
    // The archive read directly, for whole entries in one call; fd -1 when it is no plain zip.
    int fd = -1;
    // fstat size handed to ReadZipEntry; stays 0 when the archive could not be opened directly.
    uint64_t size = 0;
    CZipDirectory zip;

    // Runs once the last view and the last stream drop their shared_ptr. It releases the PhysicsFS
    // user that OpenArchive took before construction even when the mount failed, which keeps the
    // count balanced.
    ~MountedArchive()
    {
        if (fd >= 0)
            ::close(fd);
        if (mounted) {
            std::lock_guard<std::mutex> lock(g_physfsMutex);
            PHYSFS_unmount(real.c_str());
        }
        ReleasePhysfs();
    }
};

// One folder of a mounted archive seen at a disk directory; every view from one MountArchive call
// carries its id, so ~ArchiveMount can remove them together.
struct View {
    int id;
    std::string directory; // lower case, absolute, ends with a slash
    std::string folder;    // lower case, "" or ending with a slash
    std::shared_ptr<MountedArchive> archive;
};

std::mutex g_mutex;
std::vector<View> g_views; // in mount order
// Real path -> archive still alive, so mounting the same file twice shares one PhysicsFS mount; an
// expired entry is overwritten on the next open, never erased.
std::map<std::string, std::weak_ptr<MountedArchive>> g_archives;
// Mirrors g_views.size() so ArchivesMounted can answer without taking g_mutex.
std::atomic<size_t> g_viewCount{0};
// Numbers both mount points and ArchiveMount ids; read and incremented only under g_mutex.
int g_nextId = 0;

// Folds only ASCII A-Z; every other byte, UTF-8 included, stays as it is.
std::string Lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Lower case, slashes, no empty or "." parts, ".." taken back; absolute when `absolute`.
std::string Normalize(const std::string &path, bool absolute)
{
    // Example: "Base\\..\\Maps/./Q3.bsp" with absolute false becomes "maps/q3.bsp"; a ".." at the
    // top is dropped, so "/../a" gives "/a".
    std::string slashed = path;
    for (char &c : slashed)
        if (c == '\\')
            c = '/';
    if (absolute && (slashed.empty() || slashed[0] != '/'))
        slashed = GetCurrentDir() + "/" + slashed;
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= takes the part after the last slash too, even when it is empty.
    while (start <= slashed.size()) {
        size_t end = slashed.find('/', start);
        if (end == std::string::npos)
            end = slashed.size();
        const std::string part = slashed.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? "/" : "") + parts[i];
    return Lower(out);
}

// Records every regular file below `physfsDir` under its lower-case path from the archive root.
// Entries PHYSFS_stat rejects and other file types are skipped, and recursion stops past
// kMaxFolderDepth. emplace keeps the first of two names differing only in case. Callers hold
// g_physfsMutex.
void IndexFolder(MountedArchive &archive, const std::string &physfsDir, const std::string &relative, int depth)
{
    if (depth > kMaxFolderDepth)
        return;
    char **names = PHYSFS_enumerateFiles(physfsDir.c_str());
    if (!names)
        return;
    for (char **name = names; *name; ++name) {
        const std::string full = physfsDir + "/" + *name;
        const std::string inside = relative + *name;
        PHYSFS_Stat stat{};
        if (!PHYSFS_stat(full.c_str(), &stat))
            continue;
        if (stat.filetype == PHYSFS_FILETYPE_DIRECTORY)
            IndexFolder(archive, full, inside + "/", depth + 1);
        else if (stat.filetype == PHYSFS_FILETYPE_REGULAR)
            archive.files.emplace(Lower(inside), full);
    }
    PHYSFS_freeList(names);
}

// Returns the live archive for `real` if there is one, else mounts and indexes a new one; null
// when PhysicsFS cannot start or the file does not mount.
std::shared_ptr<MountedArchive> OpenArchive(const std::string &real)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto found = g_archives.find(real);
        if (found != g_archives.end())
            if (std::shared_ptr<MountedArchive> archive = found->second.lock())
                return archive;
    }
    if (!AcquirePhysfs())
        return nullptr;
    auto archive = std::make_shared<MountedArchive>();
    archive->real = real;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        archive->point = "/qim-archive-" + std::to_string(g_nextId++);
    }
    {
        std::lock_guard<std::mutex> lock(g_physfsMutex);
        // Appended to the search path at its own mount point; indexing runs under the same lock,
        // so no other mount or unmount interleaves with it.
        archive->mounted = PHYSFS_mount(real.c_str(), archive->point.c_str(), 1) != 0;
        if (archive->mounted)
            IndexFolder(*archive, archive->point, "", 0);
    }
    if (!archive->mounted)
        return nullptr;
    // A second, direct descriptor serves ReadArchivedFile. When open, fstat or the zip directory
    // read fails, fd is -1 and the archive is read only through PhysicsFS streams.
    archive->fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (archive->fd >= 0 && (::fstat(archive->fd, &st) != 0 || !archive->zip.Read(archive->fd, uint64_t(st.st_size)))) {
        ::close(archive->fd);
        archive->fd = -1;
    }
    archive->size = uint64_t(st.st_size);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_archives[real] = archive;
    return archive;
}

// A stream over a file inside an archive; it keeps the archive mounted while it is open. Seeks
// only move `position`: a compressed file is inflated up to where the next read starts, so
// asking for the size (a seek to the end and back) costs nothing.
struct ArchivedStream {
    PHYSFS_File *file;
    std::shared_ptr<MountedArchive> archive;
    PHYSFS_sint64 position = 0;
};

// Seeks the PhysicsFS file only when its position differs from the stream's, so sequential reads
// never seek. `position` advances by the bytes actually read, and a 0 at the end passes through as
// EOF.
ssize_t StreamRead(void *cookie, char *buffer, size_t size)
{
    auto *stream = static_cast<ArchivedStream *>(cookie);
    if (PHYSFS_tell(stream->file) != stream->position &&
        !PHYSFS_seek(stream->file, PHYSFS_uint64(stream->position)))
        return -1;
    const PHYSFS_sint64 got = PHYSFS_readBytes(stream->file, buffer, size);
    if (got < 0)
        return -1;
    stream->position += got;
    return ssize_t(got);
}

// Example: on a 100-byte file, SEEK_END with -10 sets position 90, while +5 would give 105 and is
// refused, as is any target below 0. Nothing moves in PhysicsFS until the next read.
int StreamSeek(void *cookie, off64_t *offset, int whence)
{
    auto *stream = static_cast<ArchivedStream *>(cookie);
    PHYSFS_sint64 base = 0;
    if (whence == SEEK_CUR)
        base = stream->position;
    else if (whence == SEEK_END)
        base = PHYSFS_fileLength(stream->file);
    else if (whence != SEEK_SET)
        return -1;
    if (base < 0)
        return -1;
    const PHYSFS_sint64 length = PHYSFS_fileLength(stream->file);
    const PHYSFS_sint64 target = base + PHYSFS_sint64(*offset);
    if (target < 0 || length < 0 || target > length)
        return -1;
    stream->position = target;
    *offset = off64_t(target);
    return 0;
}

// Closes the PhysicsFS file and frees the cookie, which drops its hold on the archive; the close
// result is returned after the cookie is gone.
int StreamClose(void *cookie)
{
    auto *stream = static_cast<ArchivedStream *>(cookie);
    const int closed = PHYSFS_close(stream->file) ? 0 : -1;
    delete stream;
    return closed;
}

} // namespace

// A relative path is made absolute against the current directory so the g_archives key is the same
// for every caller, and anything but a regular file is refused before PhysicsFS sees it. The
// returned list is the archive's whole sorted index, not only the viewed folders.
std::unique_ptr<ArchiveMount> MountArchive(const std::string &archive, const std::vector<ArchiveView> &views)
{
    std::string resolved = ResolveFsPath(archive);
    if (!resolved.empty() && resolved[0] != '/')
        resolved = GetCurrentDir() + "/" + resolved;
    struct stat st {};
    if (::stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    std::shared_ptr<MountedArchive> mounted = OpenArchive(resolved);
    if (!mounted)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    // The id is taken under g_mutex and ties these views to the returned ArchiveMount.
    const int id = g_nextId++;
    for (const ArchiveView &view : views) {
        // Normalize with absolute=true always starts with "/", so back() is safe and "/" stays "/"
        // without a doubled slash.
        std::string directory = Normalize(view.directory, true);
        if (directory.back() != '/')
            directory += '/';
        std::string folder = Normalize(view.folder, false);
        if (!folder.empty())
            folder += '/';
        g_views.push_back({id, directory, folder, mounted});
    }
    g_viewCount = g_views.size();
    std::vector<std::string> files;
    files.reserve(mounted->files.size());
    for (const auto &entry : mounted->files)
        files.push_back(entry.first);
    std::sort(files.begin(), files.end());
    return std::unique_ptr<ArchiveMount>(new ArchiveMount(archive, id, std::move(files)));
}

// Removes every view with this mount's id, keeping their archive pointers in `released` until
// g_mutex has been dropped.
ArchiveMount::~ArchiveMount()
{
    std::vector<std::shared_ptr<MountedArchive>> released;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (auto view = g_views.begin(); view != g_views.end();) {
            if (view->id == id_) {
                released.push_back(std::move(view->archive));
                view = g_views.erase(view);
            } else {
                ++view;
            }
        }
        g_viewCount = g_views.size();
    }
    // The archive leaves PhysicsFS here, outside the views' lock, unless a stream still reads it.
    released.clear();
}

bool ArchivesMounted() { return g_viewCount.load() > 0; }

namespace {

// The archive whose view holds `path`, with the file's lower-case name in it and its PhysicsFS path.
std::shared_ptr<MountedArchive> FindArchived(const std::string &path, std::string &name, std::string &inside)
{
    // Views are tried newest first, so of two archives over one directory the later answers.
    // Example: a view of "/game/base/" with folder "pak/" maps "/game/base/Maps/A.bsp" to the key
    // "pak/maps/a.bsp".
    const std::string wanted = Normalize(path, true);
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto view = g_views.rbegin(); view != g_views.rend(); ++view) {
        if (wanted.compare(0, view->directory.size(), view->directory) != 0)
            continue;
        auto found = view->archive->files.find(view->folder + wanted.substr(view->directory.size()));
        if (found != view->archive->files.end()) {
            name = found->first;
            inside = found->second;
            return view->archive;
        }
    }
    return nullptr;
}

} // namespace

bool ArchivedFileExists(const std::string &path)
{
    std::string name, inside;
    return FindArchived(path, name, inside) != nullptr;
}

bool ReadArchivedFile(const std::string &path, FileContents &bytes)
{
    std::string name, inside;
    std::shared_ptr<MountedArchive> archive = FindArchived(path, name, inside);
    // Only an archive opened as a plain zip (fd valid) is read whole; the entry is found by the
    // same lower-case name the index uses.
    const ZipEntry *entry = archive && archive->fd >= 0 ? archive->zip.Find(name) : nullptr;
    if (!entry)
        return false;
    // Filled locally, so `bytes` is left untouched when the read or its check fails.
    FileContents read;
    read.data = FileBytes(entry->size);
    read.size = entry->size;
    if (!ReadZipEntry(archive->fd, archive->size, *entry, read.data.get()))
        return false;
    bytes = std::move(read);
    return true;
}

std::FILE *OpenArchivedFile(const std::string &path)
{
    std::string name, inside;
    std::shared_ptr<MountedArchive> archive = FindArchived(path, name, inside);
    if (!archive)
        return nullptr;
    // Opens by the PhysicsFS path recorded at index time; `archive` keeps that mount alive
    // meanwhile.
    PHYSFS_File *file = PHYSFS_openRead(inside.c_str());
    if (!file)
        return nullptr;
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    // Refuses an entry whose length PhysicsFS cannot report or that exceeds 1 << 30 bytes (1 GiB).
    if (length < 0 || length > kMaxArchivedFileBytes) {
        PHYSFS_close(file);
        return nullptr;
    }
    auto *stream = new ArchivedStream{file, std::move(archive), 0};
    cookie_io_functions_t functions{};
    functions.read = StreamRead;
    functions.seek = StreamSeek;
    functions.close = StreamClose;
    // fopencookie routes the FILE's reads, seeks and close to the functions above; with no write
    // function, writes fail.
    std::FILE *opened = ::fopencookie(stream, "rb", functions);
    // On failure the cookie is closed here, which also releases the archive.
    if (!opened)
        StreamClose(stream);
    return opened;
}

} // namespace qim::platform
