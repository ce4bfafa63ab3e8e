/*
 * Normalises Windows path text and keeps its parts in CPath. ParsePath cleans the text, fixes
 * drive colons, then splits off directory, file name and folders; each CPath setter builds a new
 * full path and reparses it through SetFullPath, so the parts stay in step. Only SetFolder edits
 * the folder list alone, which GetPath and GetFolders then read.
 */
#include "foundation/qim_path.h"

#include "foundation/qim_log.h"

namespace qim {

PathParts ParsePath(const std::string &text)
{
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text) {
        if (static_cast<unsigned char>(c) < ' ')
            continue;
        cleaned += c == '/' ? '\\' : c;
    }
    PathParts parts;
    parts.fullPath.reserve(cleaned.size() + 2);
    for (size_t i = 0; i < cleaned.size(); ++i) {
        parts.fullPath += cleaned[i];
        // A colon followed by anything but a backslash gets one: "C:dir\x.txt" becomes
        // "C:\dir\x.txt"; a trailing colon stays as it is.
        if (cleaned[i] == ':' && i + 1 < cleaned.size() && cleaned[i + 1] != '\\')
            parts.fullPath += '\\';
    }
    const size_t slash = parts.fullPath.rfind('\\');
    if (slash != std::string::npos) {
        parts.directory = parts.fullPath.substr(0, slash + 1);
        parts.fileName = parts.fullPath.substr(slash + 1);
    } else {
        parts.fileName = parts.fullPath;
    }
    size_t start = 0;
    // Each run ended by a backslash is a folder and the file name is not: "C:\dir\x.txt" gives
    // folders "C:" and "dir".
    for (size_t i = 0; i < parts.fullPath.size(); ++i)
        if (parts.fullPath[i] == '\\') {
            parts.folders.push_back(parts.fullPath.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

std::string JoinPath(const std::string &directory, const std::string &fileName)
{
    if (directory.empty() || directory.back() == '\\' || directory.back() == '/')
        return directory + fileName;
    return directory + "\\" + fileName;
}

} // namespace qim

CPath::CPath() { SetFullPath("C:\\"); }

void CPath::SetFullPath(const std::string &path)
{
    qim::PathParts parts = qim::ParsePath(path);
    fullPath_ = std::move(parts.fullPath);
    directory_ = std::move(parts.directory);
    fileName_ = std::move(parts.fileName);
    folders_.Clear();
    for (const std::string &folder : parts.folders)
        folders_.Add(CString(folder));
    // GetPath appends this name after the folders.
    name_ = CString(fileName_);
}

void CPath::SetDirectory(const std::string &directory) { SetFullPath(qim::JoinPath(directory, fileName_)); }

void CPath::SetFileName(const std::string &fileName) { SetFullPath(qim::JoinPath(directory_, fileName)); }

void CPath::Append(const std::string &text) { SetFullPath(fullPath_ + text); }

std::string CPath::GetExtension() const
{
    const size_t dot = fileName_.find('.');
    return dot == std::string::npos ? std::string() : fileName_.substr(dot + 1);
}

std::string CPath::GetTitle() const { return fileName_.substr(0, fileName_.find('.')); }

void CPath::SetExtension(const std::string &extension)
{
    // The title ends at the first dot, so "a.tar.gz" with "zip" becomes "a.zip", and with an empty
    // extension just "a".
    SetFileName(extension.empty() ? GetTitle() : GetTitle() + "." + extension);
}

const CString &CPath::GetFolder(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetFoldersCount());
    return folders_.GetAt(index);
}

void CPath::SetFolder(const CString &text, int index)
{
    QIM_ASSERT(index >= 0 && index < GetFoldersCount());
    folders_.GetAt(index) = text;
}

std::string CPath::GetPath() const { return GetFolders(-1) + name_.Str(); }

std::string CPath::GetFolders(int count) const
{
    QIM_ASSERT(count >= -1 && count <= GetFoldersCount());
    // Any count outside 0..folder count, -1 included, takes every folder; GetFolders(1) on
    // "C:\dir\x.txt" gives "C:\".
    const int n = count < 0 || count > GetFoldersCount() ? GetFoldersCount() : count;
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += folders_.GetAt(i).Str();
        out += '\\';
    }
    return out;
}

void CPath::DropFirstFolder()
{
    const size_t slash = directory_.find('\\');
    if (slash == std::string::npos)
        return;
    // Drops everything up to the directory's first backslash and reparses: "C:\dir\x.txt" becomes
    // "dir\x.txt"; with no directory nothing changes.
    SetFullPath(directory_.substr(slash + 1) + fileName_);
}

void CPath::Dump(CLog &log) const
{
    const int base = log.GetIndent();
    log.BeginNamedBlock("Path", "");
    for (const CString &folder : folders_) {
        log.WriteLine("%s", folder.GetBuffer());
        // Each folder is written one step deeper than the last, so the dump shows the nesting.
        log.Indent(1);
    }
    // Back to one level inside the block, wherever the dump started.
    log.SetIndent(base + 1);
    log.WriteLine("Filename = %s", fileName_.c_str());
    log.EndNamedBlock();
}
