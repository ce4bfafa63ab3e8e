#pragma once
// CResourceDirs: the standard data directories under the application directory, by resource kind.

#include "foundation/qim_path.h"
#include "foundation/qim_string.h"

#include <memory>
#include <string>
#include <vector>

namespace qim::platform {
class ArchiveMount;
}

// Resource kinds that choose a directory; every other kind means the root.
constexpr int kResImage = 6;      // background and surface images
constexpr int kResMap = 7;        // Hammer maps
constexpr int kResObjectAlt = 8;  // second code of the objects directory
constexpr int kResMusic = 10;
constexpr int kResShader = 12;
constexpr int kResScene = 13;     // scene files of the 3D importers
constexpr int kResScript = 14;
constexpr int kResObject = 15;
constexpr int kResSprite = 16;
constexpr int kResSound = 17;
constexpr int kResTexture = 18;   // textures, also in the images directory
constexpr int kResShaderAlt = 19; // second code of the shaders directory
constexpr int kResFont = 20;      // TrueType and OpenType fonts of text objects
constexpr int kResVideo = 21;     // video clips

class CResourceDirs {
public:
    // root = base (+ "\" when missing) + sub + "\" when sub is not empty; an empty base leaves
    // the directories relative ("images\").
    explicit CResourceDirs(const CString &base, const CString &sub = CString());
    virtual ~CResourceDirs() = default;

    // Full path of the directory for a resource kind.
    const std::string &GetDirectory(int kind) const;
    // The directory of the kind followed by the file-name part of `name` (or `name` itself when
    // fileNameOnly is false), upper-cased by the C locale's rule: ASCII letters only.
    std::string Resolve(const std::string &name, int kind, bool fileNameOnly) const;

    // Archives (.pk3, .zip) read as part of the directories: the archive's root as the root
    // directory ("maps/x.bsp" is found in the maps directory) and its "textures" folder also as
    // the images directory, where levels look for their textures. Files on the disk come first;
    // an archive mounted later wins over one mounted before. The archive stays mounted while
    // these directories (or a copy of them) live. False, with a message, when it cannot be read.
    bool MountArchive(const std::string &archive);
    // Mounts every .pk3 and .zip file of the root and of the maps directory, in name order (so
    // "pak1.pk3" wins over "pak0.pk3"); returns how many were mounted.
    int MountArchives();
    int GetArchivesCount() const { return int(archives_.size()); }

    CPath GetRootDir() const { return root_; }
    CPath GetBackgroundsDir() const { return backgrounds_; }
    CPath GetMusicDir() const { return music_; }
    CPath GetMapsDir() const { return maps_; }
    CPath GetObjectsDir() const { return objects_; }
    CPath GetScenesDir() const { return scenes_; }
    CPath GetShadersDir() const { return shaders_; }
    CPath GetScriptsDir() const { return scripts_; }
    CPath GetSpritesDir() const { return sprites_; }
    CPath GetImagesDir() const { return images_; }
    CPath GetSoundsDir() const { return sounds_; }
    CPath GetMotionsDir() const { return motions_; }
    CPath GetFontsDir() const { return fonts_; }
    CPath GetVideosDir() const { return videos_; }

private:
    CPath root_;
    CPath backgrounds_;
    CPath music_;
    CPath maps_;
    CPath objects_;
    CPath scenes_;
    CPath shaders_;
    CPath scripts_;
    CPath sprites_;
    CPath images_;
    CPath sounds_;
    CPath motions_;
    CPath fonts_;
    CPath videos_;
    std::vector<std::shared_ptr<qim::platform::ArchiveMount>> archives_;
};

// Upper case as the C runtime's toupper gives it in the "C" locale (ASCII letters only).
std::string UpperCasePath(std::string path);
