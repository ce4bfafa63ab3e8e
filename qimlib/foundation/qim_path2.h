#pragma once
// CPath2: the lighter path on the engine string: folders, directory, file name, title, extension.

#include "foundation/qim_array.h"
#include "foundation/qim_string.h"

class CLog;

class CPath2 {
public:
    CPath2(); // "C:\"
    CPath2(const CString &path) { SetFullPath(path); }
    CPath2(const char *path) { SetFullPath(CString(path)); }
    virtual ~CPath2() = default;
    CPath2(const CPath2 &) = default;
    CPath2 &operator=(const CPath2 &) = default;

    const CString &GetFullPath() const { return fullPath_; }
    void SetFullPath(const CString &path);
    const CString &GetDirectory() const { return directory_; }
    // Adds the backslash a non-empty directory lacks, then rebuilds the full path.
    void SetDirectory(const CString &directory);
    const CString &GetFileName() const { return fileName_; }
    void SetFileName(const CString &fileName);
    const CString &GetTitle() const { return title_; }
    void SetTitle(const CString &title);
    const CString &GetExtension() const { return extension_; }
    // An empty extension leaves the bare title (no trailing dot).
    void SetExtension(const CString &extension);
    bool HasFileName() const { return !fileName_.IsEmpty(); }
    bool HasExtension() const { return fileName_.Find('.') >= 0; }

    int GetFoldersCount() const { return folders_.GetCount(); }
    const CString &GetFolder(int index) const;
    void SetFolder(const CString &text, int index);

    virtual void Dump(CLog &log) const;

private:
    void SetNameParts(const CString &title, const CString &extension);

    CArray<CString> folders_;
    CString fullPath_;
    CString directory_;
    CString fileName_;
    CString title_;
    CString extension_;
};
