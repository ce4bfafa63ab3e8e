#pragma once
// CPath: a Windows path split into directory, file name, folders, title and extension.

#include "foundation/qim_array.h"
#include "foundation/qim_string.h"

#include <string>
#include <vector>

class CLog;

namespace qim {

// The pieces of a normalised path, shared by CPath and CPath2.
struct PathParts {
    std::string fullPath;  // "/" turned into "\", control characters dropped, "C:x" made "C:\x"
    std::string directory; // up to and including the last backslash; empty when there is none
    std::string fileName;  // after the last backslash
    std::vector<std::string> folders; // every run ended by a backslash, without it (may be empty)
};
PathParts ParsePath(const std::string &text);

// `directory`, a backslash unless it is empty or already ends with one, then `fileName`.
std::string JoinPath(const std::string &directory, const std::string &fileName);

} // namespace qim

class CPath {
public:
    CPath(); // "C:\"
    CPath(const std::string &path) { SetFullPath(path); }
    CPath(const char *path) { SetFullPath(path ? path : ""); }
    CPath(const CString &path) { SetFullPath(path.Str()); }
    virtual ~CPath() = default;
    CPath(const CPath &) = default;
    CPath &operator=(const CPath &) = default;

    const std::string &GetFullPath() const { return fullPath_; }
    const std::string &GetDirectory() const { return directory_; }
    const std::string &GetFileName() const { return fileName_; }
    const CString &GetName() const { return name_; }

    void SetFullPath(const std::string &path);
    // Both rebuild the full path from directory and file name and parse it again.
    void SetDirectory(const std::string &directory);
    void SetFileName(const std::string &fileName);
    void Append(const std::string &text);

    bool HasExtension() const { return fileName_.find('.') != std::string::npos; }
    // Split at the first "." of the file name ("archive.tar.gz": "archive" and "tar.gz").
    std::string GetExtension() const;
    std::string GetTitle() const;
    // title.ext; an empty extension leaves the bare title (no trailing dot).
    void SetExtension(const std::string &extension);

    int GetFoldersCount() const { return folders_.GetCount(); }
    const CString &GetFolder(int index) const;
    // Changes the folder only; GetPath shows the result.
    void SetFolder(const CString &text, int index);
    // Every folder followed by a backslash, then the name.
    std::string GetPath() const;
    // The first `count` folders (-1: all), each followed by a backslash.
    std::string GetFolders(int count = -1) const;
    void DropFirstFolder();

    virtual void Dump(CLog &log) const;

private:
    std::string fullPath_;
    std::string directory_;
    std::string fileName_;
    CArray<CString> folders_;
    CString name_;
};
