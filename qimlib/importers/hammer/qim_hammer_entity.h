#pragma once
// CHammerEntity: one entity of a map file: its key/value pairs, its brushes as read and as
// clipped against each other, and the textures its faces name.

#include "foundation/qim_entity.h"
#include "importers/hammer/qim_hammer_brush.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CTexture;
class CTexturesManager;
class CWorldBase;

class CHammerEntity : public CEntity {
public:
    CHammerEntity() = default;
    // Lets go of the textures it loaded.
    ~CHammerEntity() override;
    CHammerEntity(const CHammerEntity &) = delete;
    CHammerEntity &operator=(const CHammerEntity &) = delete;

    // "Textures No", "Brushes No", the texture names, then every brush as read.
    void Dump(CLog *log) const override;
    using CEntity::AddProperty;
    // A "classname" also names the entity.
    void AddProperty(CProperty *property) override;

    // Takes the brush; each face's texture name joins the names unless present.
    void AddBrush(std::unique_ptr<CHammerBrush> brush);
    int GetBrushesCount() const { return int(brushes_.size()); }
    CHammerBrush *GetBrush(int index) const;
    const std::vector<std::unique_ptr<CHammerBrush>> &GetBrushes() const { return brushes_; }
    int GetProcessedBrushesCount() const { return int(processed_.size()); }
    CHammerBrush *GetProcessedBrush(int index) const;
    bool IsProcessed() const { return isProcessed_; }
    // The clipped brushes once clipped, else the brushes as read.
    const std::vector<std::unique_ptr<CHammerBrush>> &GetMeshBrushes() const
    {
        return isProcessed_ ? processed_ : brushes_;
    }

    // Distinct texture names in order of first use, whole however long; -1 when absent.
    int GetTextureNamesCount() const { return int(textureNames_.size()); }
    const std::string &GetTextureName(int index) const;
    int FindTextureName(const std::string &name) const;
    // The loaded texture of a name (null when none was loaded).
    CTexture *GetTexture(int index) const;

    // Loads name + ".tga" for every texture name and gives the faces their texture's size (64 x 64
    // for one that could not be loaded).
    void LoadTextures(CWorldBase *world);
    void BuildPolygons();
    // Clips every brush by every other one (`prune`: only by those whose boxes meet its own, which
    // gives the same faces) and marks the entity processed.
    void ClipBrushes(bool prune = true);

private:
    void ReleaseTextures();

    std::vector<std::unique_ptr<CHammerBrush>> brushes_;
    std::vector<std::unique_ptr<CHammerBrush>> processed_;
    std::vector<std::string> textureNames_;
    std::unordered_map<std::string, int> textureIndex_;
    std::vector<CTexture *> textures_;
    CTexturesManager *texturesOwner_ = nullptr;
    bool isProcessed_ = false;
};

// Brushes clipped against each other: a copy of each brush (faces with polygons only) clipped by
// every other solid brush as read, in file order, the later-in-file rule deciding coincident
// faces. With `prune`, pairs whose boxes do not meet are passed over: the result is the same.
std::vector<std::unique_ptr<CHammerBrush>> ClipHammerBrushes(const std::vector<std::unique_ptr<CHammerBrush>> &brushes,
                                                             bool prune);
