/*
 * Builds the fixed set of resource directories under one root, each a named subfolder ending in a
 * backslash. GetDirectory maps an integer kind code to one of them and falls back to the root.
 * Resolve builds an upper-cased file path from that directory. Archives found in the root and maps
 * directories can be mounted over these directories. The mounts are held through shared pointers,
 * so copies of the object keep them alive.
 */
#include "foundation/qim_resourcedirs.h"

#include "foundation/qim_message.h"
#include "platform/files/qim_archive.h"
#include "platform/files/qim_fs.h"

CResourceDirs::CResourceDirs(const CString &base, const CString &sub)
{
    // JoinPath gives base its trailing separator; an empty base leaves root empty, so every
    // directory below stays relative, e.g. "images\".
    std::string root = base.IsEmpty() ? std::string() : qim::JoinPath(base.Str(), "");
    if (!sub.IsEmpty())
        root += sub.Str() + "\\";
    root_ = CPath(root);
    // The parsed root: "/" already turned into "\" so every directory below reads alike.
    const std::string &r = root_.GetFullPath();
    // The backgrounds and motions directories have no kind code in GetDirectory and are reached
    // only through their getters.
    backgrounds_ = CPath(r + "backgrounds\\");
    music_ = CPath(r + "music\\");
    maps_ = CPath(r + "maps\\");
    objects_ = CPath(r + "objects\\");
    scenes_ = CPath(r + "scenes\\");
    shaders_ = CPath(r + "shaders\\");
    scripts_ = CPath(r + "scripts\\");
    sprites_ = CPath(r + "sprites\\");
    images_ = CPath(r + "images\\");
    sounds_ = CPath(r + "sounds\\");
    motions_ = CPath(r + "motions\\");
    fonts_ = CPath(r + "fonts\\");
    videos_ = CPath(r + "videos\\");
}

const std::string &CResourceDirs::GetDirectory(int kind) const
{
    switch (kind) {
    case kResImage:
    case kResTexture:
        return images_.GetFullPath();
    case kResMap:
        return maps_.GetFullPath();
    case kResObjectAlt:
    case kResObject:
        return objects_.GetFullPath();
    case kResMusic:
        return music_.GetFullPath();
    case kResShader:
    case kResShaderAlt:
        return shaders_.GetFullPath();
    case kResScene:
        return scenes_.GetFullPath();
    case kResScript:
        return scripts_.GetFullPath();
    case kResSprite:
        return sprites_.GetFullPath();
    case kResSound:
        return sounds_.GetFullPath();
    case kResFont:
        return fonts_.GetFullPath();
    case kResVideo:
        return videos_.GetFullPath();
    // Any unlisted or unknown kind code gets the root directory.
    default:
        return root_.GetFullPath();
    }
}

bool CResourceDirs::MountArchive(const std::string &archive)
{
    // The archive's top level is seen as the root, and its "textures" folder as the images
    // directory.
    std::unique_ptr<qim::platform::ArchiveMount> mount =
        qim::platform::MountArchive(archive, {{root_.GetFullPath(), ""}, {images_.GetFullPath(), "textures"}});
    if (!mount) {
        ShowMessage("Can't open archive: %s", archive.c_str());
        return false;
    }
    archives_.push_back(std::move(mount));
    return true;
}

int CResourceDirs::MountArchives()
{
    int mounted = 0;
    for (const CPath *directory : {&root_, &maps_})
        for (const std::string &name : qim::platform::ListFiles(directory->GetFullPath())) {
            // Names of four characters or fewer are skipped: "pak0.pk3" gives ".PK3", but a bare
            // ".zip" gives no extension.
            const std::string extension = name.size() > 4 ? UpperCasePath(name.substr(name.size() - 4)) : std::string();
            if ((extension == ".PK3" || extension == ".ZIP") && MountArchive(qim::JoinPath(directory->GetFullPath(), name)))
                ++mounted;
        }
    return mounted;
}

std::string CResourceDirs::Resolve(const std::string &name, int kind, bool fileNameOnly) const
{
    // Example: kind kResImage and name "sub\a.png" with fileNameOnly true give the images
    // directory plus "a.png", all upper-cased.
    return UpperCasePath(GetDirectory(kind) + (fileNameOnly ? CPath(name).GetFileName() : name));
}

std::string UpperCasePath(std::string path)
{
    // Bytes outside 'a'..'z', non-ASCII ones included, pass through unchanged.
    for (char &c : path)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return path;
}
