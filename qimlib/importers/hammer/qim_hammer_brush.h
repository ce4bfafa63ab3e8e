#pragma once
// CHammerFace and CHammerBrush: the faces of a map brush, their polygons cut out of the face
// planes with texture coordinates, and the clipping of one brush by another.

#include "foundation/qim_vector.h"
#include "geometry/qim_plane.h"
#include "geometry/qim_polygon.h"
#include "geometry/qim_polyset.h"

#include <memory>
#include <string>
#include <vector>

class CLog;

// Engine units per map unit: a map point (x, y, z) becomes (x, z, y) times this.
constexpr float kHammerScale = 0.03f;
// The size a texture that could not be loaded counts as, so texture coordinates stay finite.
constexpr float kHammerMissingTextureSize = 64.0f;

// A map point (x, y, z) in engine axes (x, z, y), not scaled.
inline CVector3 HammerAxes(float x, float y, float z) { return CVector3(x, z, y); }

class CHammerFace {
public:
    // Copies everything but the chain link.
    CHammerFace() = default;
    CHammerFace(const CHammerFace &other);
    CHammerFace &operator=(const CHammerFace &) = delete;

    // Texture sizes from a loaded texture; 0 (nothing loaded) counts as 64.
    void SetTextureSize(float width, float height);
    CVector2 TextureCoordinates(const CVector3 &position) const;
    void Dump(CLog *log) const;

    std::string textureName;
    // Axis vector in the normal, offset in the distance.
    CPlane axisU, axisV;
    float rotation = 0;
    // Already times kHammerScale.
    float scaleU = kHammerScale, scaleV = kHammerScale;
    float textureWidth = kHammerMissingTextureSize, textureHeight = kHammerMissingTextureSize;
    CVector3 points[3];
    // Through the points; its normal points out of the brush.
    CPlane plane;
    CPolygon polygon;
    CHammerFace *next = nullptr;
};

class CHammerBrush {
public:
    CHammerBrush() = default;
    CHammerBrush(const CHammerBrush &) = delete;
    CHammerBrush &operator=(const CHammerBrush &) = delete;

    // Faces with polygons of three or more vertices, copied, with the bounds.
    std::unique_ptr<CHammerBrush> CloneDrawnFaces() const;

    void AddFace(std::unique_ptr<CHammerFace> face);
    int GetFacesCount() const { return int(faces_.size()); }
    CHammerFace *GetFace(int index) const;
    CHammerFace *GetFirstFace() const { return faces_.empty() ? nullptr : faces_.front().get(); }
    // Links the faces, and their polygons, in order.
    void Chain();

    // Each face's polygon is its plane cut by every other face's plane (the corners the triples of
    // planes meet in that lie on no face's outer side), ordered around its centre, wound like its
    // face, with texture coordinates. A corner shared by more than three planes is kept once.
    // Quadratic in the faces: brushes of hundreds of faces (spheres, cylinders) load.
    void BuildPolygons();

    // The box of the polygons' vertices, from BuildPolygons; none without vertices.
    bool HasBounds() const { return hasBounds_; }
    const CBoundingBox &GetBounds() const { return bounds_; }
    // Encloses a volume: four or more faces have polygons.
    bool IsSolid() const;

    // Keeps the parts of this brush's faces that lie outside `clipper`. A face lying on a face of
    // the clipper and facing the same way stays only when the clipper is not `later` in the file.
    // The chain is left to Chain.
    void ClipBy(const CHammerBrush &clipper, bool later);

    // "Faces = N", then each face's dump in a block.
    void Dump(CLog *log) const;

private:
    void ComputeBounds();

    std::vector<std::unique_ptr<CHammerFace>> faces_;
    CBoundingBox bounds_;
    bool hasBounds_ = false;
};

// Lower-case "null": a texture of faces that are not drawn.
bool IsNullTexture(const std::string &name);

// True when the boxes overlap once `b` is grown by the classification tolerance.
bool HammerBoxesMeet(const CBoundingBox &a, const CBoundingBox &b);
