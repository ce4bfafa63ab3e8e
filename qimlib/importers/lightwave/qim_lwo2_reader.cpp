/*
 * Reads LWO2 chunks into layers of a CLwoObject. Read sends each chunk id through a table to a
 * member. Chunks land in the current layer, which CurrentLayer creates if none exists, and TAGS
 * starts a new layer unless the current one was just made by default. Point indices in VMAP and
 * POLS are offset by pointBase_, the first point of the latest PNTS chunk. POLS records how file
 * polygon numbers map to stored polygons, so PTAG still tags the right ones after invalid polygons
 * are dropped. Unsupported parts are noted in result_ for the caller.
 */
#include "importers/lightwave/qim_lwo2_reader.h"

#include "foundation/qim_log.h"
#include "importers/lightwave/qim_lwo2_surface.h"
#include "importers/lightwave/qim_lwo_chunk.h"
#include "importers/lightwave/qim_lwo_chunk_table.h"
#include "importers/lightwave/qim_lwo_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The descriptions are used only for log output.
const char *VMapDescription(uint32_t type)
{
    switch (type) {
    case LwoId("SPOT"):
        return "These contain absolute vertex displacements (alternative vertex positions).";
    case LwoId("TXUV"):
        return "UV texture maps have a dimension of 2.";
    case LwoId("WGHT"):
        return "Weight maps have a dimension of 1 and are generally used to alter the influence of deformers such as "
               "bones. Weights can be positive or negative, and the default weight for unmapped vertices is 0.0.";
    case LwoId("RGB "):
    case LwoId("RGBA"):
        return "Color maps, with a dimension of 3 or 4.";
    case LwoId("PICK"):
        return "Selection set. This is a VMAP of dimension 0 that marks points for quick selection by name during "
               "modeling. It has no effect on the geometry of the object.";
    case LwoId("MNVW"):
        return "Subpatch weight maps affect the shape of geometry created by subdivision patching.";
    case LwoId("MORF"):
        return "These contain vertex displacement deltas.";
    default:
        return nullptr;
    }
}

} // namespace

void CLwo2Reader::SetLayer(CLwoLayer *layer)
{
    // The point base and polygon numbering belong to one layer, so switching layers starts them
    // afresh.
    layer_ = layer;
    pointBase_ = 0;
    filePolygons_ = 0;
    polygonPositions_.clear();
}

int64_t CLwo2Reader::PolygonPosition(uint32_t filePolygon) const
{
    // With no dropped polygons the mapping is implicit: if firstPosition_ is 10, file polygon 3 is
    // stored polygon 13. Numbers beyond the latest POLS chunk give -1.
    if (filePolygon >= filePolygons_)
        return -1;
    if (polygonPositions_.empty())
        return static_cast<int64_t>(firstPosition_ + filePolygon);
    return polygonPositions_[filePolygon];
}

CLwoLayer &CLwo2Reader::CurrentLayer()
{
    if (!layer_) {
        SetLayer(object_.AddLayer());
        // Marks the layer as made on demand, so that the next TAGS chunk adopts it instead of
        // starting another.
        defaultLayer_ = true;
    }
    return *layer_;
}

qim::platform::ReadResult CLwo2Reader::Read(const uint8_t *data, size_t size)
{
    static constexpr LwoChunkHandler<CLwo2Reader> kChunks[] = {
        {LwoId("TAGS"), &CLwo2Reader::ReadTags},        {LwoId("LAYR"), &CLwo2Reader::ReadLayer},
        {LwoId("PNTS"), &CLwo2Reader::ReadPoints},      {LwoId("BBOX"), &CLwo2Reader::ReadBoundingBox},
        {LwoId("VMAP"), &CLwo2Reader::ReadVMap},        {LwoId("POLS"), &CLwo2Reader::ReadPolygons},
        {LwoId("PTAG"), &CLwo2Reader::ReadPolygonTags}, {LwoId("SURF"), &CLwo2Reader::ReadSurface},
        {LwoId("CLIP"), &CLwo2Reader::ReadClip},        {LwoId("ENVL"), &CLwo2Reader::ReadEnvelope},
        {LwoId("TEXT"), nullptr},                       {LwoId("DESC"), nullptr},
        {LwoId("ICON"), nullptr},                       {LwoId("VMAD"), nullptr},
    };
    object_.SetFormat(CLwoObject::kLWO2);
    // Cleared so that notes from an earlier Read on this reader are not returned again.
    result_ = {};
    ReadLwoChunks(data, size, *this, kChunks, log_);
    return result_;
}

void CLwo2Reader::ReadTags(CLwoChunkReader &in)
{
    // Tags that come after geometry read into a default layer belong to that layer.
    if (!defaultLayer_)
        SetLayer(object_.AddLayer());
    defaultLayer_ = false;
    while (!in.AtLimit())
        layer_->tags.push_back(in.ReadString());
}

void CLwo2Reader::ReadLayer(CLwoChunkReader &in)
{
    CLwoLayer &layer = CurrentLayer();
    layer.number = in.ReadU2();
    layer.flags = in.ReadU2();
    layer.hidden = layer.flags & 1;
    layer.pivot = in.ReadVector();
    layer.name = in.ReadString();
    // The parent field is optional and is -1 when the chunk ends before it.
    layer.parent = in.AtLimit() ? int16_t(-1) : in.ReadI2();
}

void CLwo2Reader::ReadPoints(CLwoChunkReader &in)
{
    CLwoLayer &layer = CurrentLayer();
    // Each point takes 12 bytes (three floats), and leftover bytes are ignored. For example, 100
    // bytes give 8 points.
    const size_t count = in.GetRemaining() / 12;
    // Indices in later VMAP and POLS chunks count from this chunk's first point, not from the
    // start of the layer.
    pointBase_ = layer.points.size();
    layer.points.reserve(pointBase_ + count);
    for (size_t i = 0; i < count; ++i)
        layer.AddPoint(in.ReadVector(), !hasBoundingBox_);
    if (log_) {
        log_->Indent(1);
        log_->WriteLine("Points no = %d", static_cast<int>(count));
        log_->Unindent(1);
    }
}

void CLwo2Reader::ReadBoundingBox(CLwoChunkReader &in)
{
    CLwoLayer &layer = CurrentLayer();
    layer.boxMin = in.ReadVector();
    layer.boxMax = in.ReadVector();
    hasBoundingBox_ = true;
}

void CLwo2Reader::ReadVMap(CLwoChunkReader &in)
{
    CLwoLayer &layer = CurrentLayer();
    const uint32_t type = in.ReadId();
    const uint16_t dimension = in.ReadU2();
    const CString name = in.ReadString();
    // A map with a name already in the layer is reused, and its new entries are appended to it.
    CLwoVMap *vmap = layer.FindVMap(name);
    if (!vmap) {
        layer.vmaps.push_back(std::make_unique<CLwoVMap>(type, dimension, name));
        vmap = layer.vmaps.back().get();
    }
    if (log_) {
        log_->WriteLine("Chunk name = %s", name.GetBuffer());
        if (const char *description = VMapDescription(type)) {
            log_->Indent(1);
            log_->WriteLine("%s", description);
            log_->Unindent(1);
        }
    }
    const size_t valuesSize = size_t(dimension) * 4;
    // Most entries take a two-byte index: room for that many, so the arrays grow once.
    const size_t most = in.GetRemaining() / (2 + valuesSize);
    vmap->Reserve(most, most * dimension);
    std::vector<float> values(dimension);
    while (true) {
        const size_t indexSize = in.PeekIndexSize();
        // Reading stops at the first entry whose index or values would pass the chunk's end.
        if (indexSize == 0 || !in.Has(indexSize + valuesSize))
            break;
        const auto point = static_cast<int32_t>(pointBase_ + in.ReadIndex());
        for (float &value : values)
            value = in.ReadF4();
        vmap->AddEntry(point, values);
    }
}

void CLwo2Reader::ReadFaces(CLwoChunkReader &in, int &count)
{
    CLwoLayer &layer = CurrentLayer();
    auto &vertices = layer.polygonVertices;
    // A triangle of two-byte indices takes 8 bytes, the least a face usually does: the arrays are
    // sized for that many up front and grow only for files of larger indices or polygons.
    const size_t faces = in.GetRemaining() / 8;
    layer.polygons.reserve(layer.polygons.size() + faces);
    vertices.reserve(vertices.size() + faces * 3);
    while (in.Has(2)) {
        // The low 10 bits give the vertex count, at most 1023; the upper bits are dropped.
        const uint32_t vertexCount = in.ReadU2() & 0x03FF;
        const size_t first = vertices.size();
        // This keeps first plus a full count of 1023 within uint32_t, because polygon.first is
        // stored as 32 bits.
        if (first > UINT32_MAX - 0x03FF) {
            in.SkipToLimit(); // more vertices than a layer can number
            return;
        }
        bool valid = true;
        for (uint32_t i = 0; i < vertexCount; ++i) {
            if (in.PeekIndexSize() == 0) {
                vertices.resize(first);
                in.SkipToLimit(); // the polygon is cut off by the chunk's end
                return;
            }
            const size_t point = pointBase_ + in.ReadIndex();
            // An out-of-range vertex does not stop the loop: the remaining indices still have to
            // be read so that the next polygon starts at the right byte.
            if (point >= layer.points.size())
                valid = false;
            vertices.push_back(static_cast<uint32_t>(point));
        }
        if (!valid) {
            vertices.resize(first);
            // On the first dropped polygon the implicit mapping is written out for the earlier
            // ones, and then -1 is recorded. Take firstPosition_ 0 with polygons 0 and 1 valid and
            // 2 invalid: this gives [0, 1, -1], and file polygon 3 then maps to stored polygon 2.
            if (polygonPositions_.empty())
                for (size_t i = 0; i < filePolygons_; ++i)
                    polygonPositions_.push_back(static_cast<int64_t>(firstPosition_ + i));
            polygonPositions_.push_back(-1);
            ++filePolygons_;
            continue;
        }
        // Once the mapping is written out, every kept polygon has to record its stored index.
        if (!polygonPositions_.empty())
            polygonPositions_.push_back(static_cast<int64_t>(layer.polygons.size()));
        ++filePolygons_;
        CLwoPolygon &polygon = layer.polygons.emplace_back();
        polygon.first = static_cast<uint32_t>(first);
        polygon.count = vertexCount;
        ++count;
    }
}

void CLwo2Reader::ReadPolygons(CLwoChunkReader &in)
{
    // The mapping is rebuilt for each POLS chunk, so PTAG numbers refer to the latest one.
    firstPosition_ = CurrentLayer().polygons.size();
    filePolygons_ = 0;
    polygonPositions_.clear();
    // The counters feed only the log; any type other than FACE is counted once per chunk, not once
    // per polygon.
    int face = 0, curv = 0, ptch = 0, mbal = 0, bone = 0;
    const uint32_t type = in.ReadId();
    const char *unsupported = nullptr;
    switch (type) {
    case LwoId("FACE"):
        ReadFaces(in, face);
        break;
    case LwoId("CURV"):
        curv = 1;
        unsupported = "CURV";
        break;
    case LwoId("PTCH"):
        ptch = 1;
        unsupported = "PTCH";
        break;
    case LwoId("MBAL"):
        mbal = 1;
        unsupported = "MBAL";
        break;
    case LwoId("BONE"):
        bone = 1;
        unsupported = "BONE";
        break;
    default:
        if (log_)
            log_->WriteLine("Unknown polygon type. Support only for polygons in formats: FACE");
        result_.LeftOut("Unknown polygon type.Support only for polygons in formats: FACE.");
        break;
    }
    if (unsupported) {
        if (log_)
            log_->WriteLine("Unsupported polygon type: %s. Support only for polygons in formats: FACE.", unsupported);
        result_.LeftOut(std::string("Unsupported polygon type: ") + unsupported +
                        ".Support only for polygons in formats: FACE.");
    }
    // Skips whatever is left, including all the data of unsupported types.
    in.SkipToLimit();
    if (log_) {
        log_->Indent(1);
        log_->WriteLine("Polygons FACE no = %d", face);
        log_->WriteLine("Polygons CURV no = %d", curv);
        log_->WriteLine("Polygons PTCH no = %d", ptch);
        log_->WriteLine("Polygons MBAL no = %d", mbal);
        log_->WriteLine("Polygons BONE no = %d", bone);
        log_->Unindent(1);
    }
}

void CLwo2Reader::ReadSurface(CLwoChunkReader &in)
{
    CLwoLayer &layer = CurrentLayer();
    layer.surfaces.push_back(ReadLwo2Surface(in, log_));
}

void CLwo2Reader::ReadClip(CLwoChunkReader &in)
{
    CLwoLayer &layer = CurrentLayer();
    layer.clips.push_back(ReadLwo2Clip(in));
}

void CLwo2Reader::ReadEnvelope(CLwoChunkReader &in)
{
    CLwoLayer &layer = CurrentLayer();
    layer.envelopes.push_back(ReadLwo2Envelope(in));
}

void CLwo2Reader::ReadPolygonTags(CLwoChunkReader &in)
{
    CLwoLayer &layer = CurrentLayer();
    // Entries of types other than SURF are read so the loop can run to the end of the chunk, then
    // dropped.
    const bool surfaces = in.ReadId() == LwoId("SURF");
    if (surfaces)
        layer.polygonTagType = CLwoLayer::kTagTypeSurface;
    // For example, 400 bytes reserve 100 tags.
    if (surfaces) // an entry of two-byte numbers takes 4 bytes
        layer.polygonTags.reserve(layer.polygonTags.size() + in.GetRemaining() / 4);
    while (true) {
        const size_t indexSize = in.PeekIndexSize();
        if (indexSize == 0 || !in.Has(indexSize + 2))
            break;
        const uint32_t polygon = in.ReadIndex();
        const uint16_t tag = in.ReadU2();
        // Tags of polygons that were skipped, or that the latest POLS chunk lacks, are dropped.
        const int64_t position = PolygonPosition(polygon);
        if (!surfaces || position < 0)
            continue;
        // The stored index comes from PolygonPosition, so the tag points at the polygon kept in
        // the layer rather than at its number in the file.
        layer.polygonTags.push_back({static_cast<uint32_t>(position), tag});
    }
}
