/*
 * Keeps the same parsed path as CPath in engine strings, with title and extension stored beside
 * the file name. Every setter builds a new full path and reparses it through SetFullPath, so all
 * stored parts change together; only SetFolder edits the folder list alone.
 */
#include "foundation/qim_path2.h"

#include "foundation/qim_log.h"
#include "foundation/qim_path.h"

CPath2::CPath2() { SetFullPath("C:\\"); }

void CPath2::SetFullPath(const CString &path)
{
    const qim::PathParts parts = qim::ParsePath(path.Str());
    fullPath_ = parts.fullPath;
    directory_ = parts.directory;
    fileName_ = parts.fileName;
    folders_.Clear();
    for (const std::string &folder : parts.folders)
        folders_.Add(CString(folder));
    // Split at the first dot: "a.tar.gz" gives title "a" and extension "tar.gz"; with no dot, npos
    // keeps the whole name as title and the extension is empty.
    const size_t dot = parts.fileName.find('.');
    title_ = parts.fileName.substr(0, dot);
    extension_ = dot == std::string::npos ? std::string() : parts.fileName.substr(dot + 1);
}

void CPath2::SetDirectory(const CString &directory)
{
    SetFullPath(qim::JoinPath(directory.Str(), fileName_.Str()));
}

void CPath2::SetFileName(const CString &fileName) { SetFullPath(qim::JoinPath(directory_.Str(), fileName.Str())); }

void CPath2::SetNameParts(const CString &title, const CString &extension)
{
    SetFileName(extension.IsEmpty() ? title : title + "." + extension);
}

// Keeps the current extension: SetTitle("b") on "a.txt" gives "b.txt".
void CPath2::SetTitle(const CString &title) { SetNameParts(title, extension_); }

void CPath2::SetExtension(const CString &extension) { SetNameParts(title_, extension); }

const CString &CPath2::GetFolder(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetFoldersCount());
    return folders_.GetAt(index);
}

void CPath2::SetFolder(const CString &text, int index)
{
    QIM_ASSERT(index >= 0 && index < GetFoldersCount());
    folders_.GetAt(index) = text;
}

void CPath2::Dump(CLog &log) const
{
    log.WriteSection("Path");
    // Each folder is listed after its index.
    for (int i = 0; i < folders_.GetCount(); ++i)
        log.WriteLine("%d] %s", i, folders_.GetAt(i).GetBuffer());
    log.WriteLine("Full Path      = %s", fullPath_.GetBuffer());
    log.WriteLine("Dir            = %s", directory_.GetBuffer());
    log.WriteLine("File Name      = %s", fileName_.GetBuffer());
    log.WriteLine("File Title     = %s", title_.GetBuffer());
    log.WriteLine("File Extension = %s", extension_.GetBuffer());
}
