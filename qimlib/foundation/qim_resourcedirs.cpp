#include "foundation/qim_resourcedirs.h"

CResourceDirs::CResourceDirs(const CString &base, const CString &sub)
{
    std::string root = base.IsEmpty() ? std::string() : qim::JoinPath(base.Str(), "");
    if (!sub.IsEmpty())
        root += sub.Str() + "\\";
    root_ = CPath(root);
    // The parsed root: "/" already turned into "\" so every directory below reads alike.
    const std::string &r = root_.GetFullPath();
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
    default:
        return root_.GetFullPath();
    }
}

std::string CResourceDirs::Resolve(const std::string &name, int kind, bool fileNameOnly) const
{
    return UpperCasePath(GetDirectory(kind) + (fileNameOnly ? CPath(name).GetFileName() : name));
}

std::string UpperCasePath(std::string path)
{
    for (char &c : path)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return path;
}
