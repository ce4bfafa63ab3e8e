#pragma once
// CLwoObject and CLwoLayer: the intermediate model a LightWave object file is read into.

#include "foundation/qim_string.h"
#include "foundation/qim_vector.h"
#include "importers/lightwave/qim_lwo_envelope.h"
#include "importers/lightwave/qim_lwo_surface.h"
#include "importers/lightwave/qim_lwo_vmap.h"
#include "platform/system/qim_large_memory.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

// A polygon's vertices live in its layer's `polygonVertices`, so that a mesh of a million faces
// takes two arrays rather than a million small ones; the layer's Vertices gives them.
class CLwoPolygon {
public:
    int32_t surface = 0; // position in the layer's surfaces; -1 = none
    uint32_t first = 0;  // where the vertices start in the layer's polygonVertices
    uint32_t count = 0;
    std::unique_ptr<qim::platform::LargeVector<CLwoPolygon>> details; // LWOB detail polygons; null when none
};

class CLwoPolygonTag {
public:
    uint32_t polygon = 0; // position in the layer's polygons
    uint16_t tag = 0;     // position in the layer's tags
};

class CLwoLayer {
public:
    static constexpr int32_t kTagTypeSurface = 0;

    CLwoLayer() = default;
    CLwoLayer(const CLwoLayer &) = delete;
    CLwoLayer &operator=(const CLwoLayer &) = delete;

    // Appends a point; with `grow` the bounding box widens to hold it.
    void AddPoint(const CVector3 &point, bool grow);
    // Point positions of the polygon's vertices, in file order; none for a polygon that names
    // vertices the layer does not hold.
    std::span<const uint32_t> Vertices(const CLwoPolygon &polygon) const;
    // Appends a polygon of these point positions.
    CLwoPolygon &AddPolygon(std::span<const uint32_t> vertices, int32_t surface = 0);
    CLwoPolygon &AddPolygon(std::initializer_list<uint32_t> vertices, int32_t surface = 0)
    {
        return AddPolygon(std::span<const uint32_t>(vertices.begin(), vertices.size()), surface);
    }
    // Position of the surface of that name, -1 when there is none.
    int FindSurface(const CString &name) const;
    CLwoVMap *FindVMap(const CString &name) const;
    CLwoEnvelope *FindEnvelope(uint32_t index) const;

    std::vector<std::unique_ptr<CLwoSurface>> surfaces;
    std::vector<std::unique_ptr<CLwoClip>> clips;
    std::vector<std::unique_ptr<CLwoEnvelope>> envelopes;
    int32_t polygonTagType = -1;
    // The arrays that grow with the mesh are mapped on their own once big (fewer page faults).
    qim::platform::LargeVector<CLwoPolygonTag> polygonTags;
    std::vector<CString> tags;
    qim::platform::LargeVector<CVector3> points;
    qim::platform::LargeVector<CLwoPolygon> polygons;
    qim::platform::LargeVector<uint32_t> polygonVertices;
    std::vector<std::unique_ptr<CLwoVMap>> vmaps;
    uint8_t hidden = 0;
    CVector3 pivot;
    uint16_t number = 0;
    uint16_t flags = 0;
    CString name;
    int16_t parent = 0;
    CVector3 boxMin{1.0e30f, 1.0e30f, 1.0e30f};
    CVector3 boxMax{-1.0e30f, -1.0e30f, -1.0e30f};
};

class CLwoObject {
public:
    enum Format : uint8_t { kLWOB = 0, kLWO2 = 1 };

    CLwoObject() = default;
    explicit CLwoObject(const CString &path) : path_(path) {}
    CLwoObject(const CLwoObject &) = delete;
    CLwoObject &operator=(const CLwoObject &) = delete;

    // The object file's path: the name of the built mesh and the base of its texture names.
    const CString &GetPath() const { return path_; }
    uint8_t GetFormat() const { return format_; }
    void SetFormat(uint8_t format) { format_ = format; }

    int GetLayersCount() const { return static_cast<int>(layers_.size()); }
    CLwoLayer *GetLayer(int index) const { return layers_[static_cast<size_t>(index)].get(); }
    CLwoLayer *AddLayer();

private:
    CString path_;
    uint8_t format_ = kLWOB;
    std::vector<std::unique_ptr<CLwoLayer>> layers_;
};
