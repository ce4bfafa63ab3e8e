/*
 * Loads textures for a world: names become paths through the overridable ResolvePath hooks and are
 * then shared through the world's textures manager.
 */
#include "frame/qim_world_base.h"

#include "foundation/qim_path.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_textures_manager.h"

std::string CWorldBase::ResolvePathWithFallback(const std::string &directory, const std::string &fallback,
                                                const std::string &name, int kind, bool fileNameOnly) const
{
    (void)directory;
    // The directory is ignored here; an override may choose between it and the fallback.
    return ResolvePath(qim::JoinPath(fallback, name), kind, fileNameOnly);
}

CTexture *CWorldBase::LoadTexture(const std::string &name, bool fileNameOnly)
{
    CTexturesManager *textures = GetTexturesManager();
    // The resolved path is the manager's name key, so equal paths, in any case, share one texture.
    return textures ? textures->GetTexture(this, ResolvePath(name, kResTexture, fileNameOnly)) : nullptr;
}

CTexture *CWorldBase::LoadTexture(const std::string &directory, const std::string &fallback, const std::string &name,
                                  bool fileNameOnly)
{
    CTexturesManager *textures = GetTexturesManager();
    return textures ? textures->GetTexture(this, ResolvePathWithFallback(directory, fallback, name, kResTexture,
                                                                         fileNameOnly))
                    : nullptr;
}
