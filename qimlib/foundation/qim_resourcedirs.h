#pragma once
// CResourceDirs: the standard data directories under the application directory, by resource kind.

#include "foundation/qim_path.h"
#include "foundation/qim_string.h"

#include <string>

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
};

// Upper case as the C runtime's toupper gives it in the "C" locale (ASCII letters only).
std::string UpperCasePath(std::string path);
