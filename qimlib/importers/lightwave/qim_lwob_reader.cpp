/*
 * Reads an LWOB file into one layer of the model. Read adds the layer, sets the format and runs
 * the shared chunk loop, which hands PNTS, POLS and SURF to their readers and only logs SRFS, CRVS
 * and PCHS. Polygon indices are offset by pointBase_, the start of the most recent PNTS chunk, so
 * a PNTS chunk must come before the POLS chunks that use it. Polygon vertices go into the layer's
 * shared array, and detail polygons nest under their parent. Texture settings in a surface apply
 * to the most recently opened block.
 */
#include "importers/lightwave/qim_lwob_reader.h"

#include "importers/lightwave/qim_lwo_chunk.h"
#include "importers/lightwave/qim_lwo_chunk_table.h"
#include "importers/lightwave/qim_lwo_model.h"

namespace {

// A sub-chunk header is a four-byte tag and a two-byte size, shorter than the eight-byte chunk
// header.
constexpr size_t kSubChunkHeader = 6;
// Detail polygons may carry their own; deeper nesting than this is taken as a damaged chunk.
constexpr int kMaxDetailDepth = 8;

// Steps: 16..63 gives 0.2, up to 255 gives 0.4, up to 1023 gives 0.6, above that 0.8, so 100 gives
// 0.4; below 16 the current value is kept.
float Glossiness(uint16_t value, float current)
{
    if (value < 16)
        return current;
    if (value < 64)
        return 0.2f;
    if (value < 256)
        return 0.4f;
    if (value < 1024)
        return 0.6f;
    return 0.8f;
}

// Only these two exact names give cylindrical or spherical; any other name gives kPlanar.
uint16_t ProjectionFromName(const CString &name)
{
    if (name == "Cylindrical Image Map")
        return CLwoBlock::kCylindrical;
    if (name == "Spherical Image Map")
        return CLwoBlock::kSpherical;
    return CLwoBlock::kPlanar;
}

// Bit 1 is tested first, so flags 6 give axis 1 (Y); no axis bit gives 0.
uint16_t AxisFromFlags(uint16_t flags)
{
    if (flags & 1)
        return 0;
    if (flags & 2)
        return 1;
    if (flags & 4)
        return 2;
    return 0;
}

} // namespace

void CLwobReader::Read(const uint8_t *data, size_t size)
{
    // The loop uses the first entry for a tag, so each tag appears once; null entries are only
    // logged.
    static constexpr LwoChunkHandler<CLwobReader> kChunks[] = {
        {LwoId("PNTS"), &CLwobReader::ReadPoints}, {LwoId("POLS"), &CLwobReader::ReadPolygons},
        {LwoId("SURF"), &CLwobReader::ReadSurface}, {LwoId("SRFS"), nullptr},
        {LwoId("CRVS"), nullptr},                   {LwoId("PCHS"), nullptr},
    };
    // The layer must exist before the loop, since every chunk reader writes through layer_.
    layer_ = object_.AddLayer();
    object_.SetFormat(CLwoObject::kLWOB);
    ReadLwoChunks(data, size, *this, kChunks, log_);
}

void CLwobReader::ReadPoints(CLwoChunkReader &in)
{
    // Each point is three floats, 12 bytes; a shorter tail is left for the chunk scope to skip.
    const size_t count = in.GetRemaining() / 12;
    // Later POLS indices count from here, so the points of a second PNTS chunk are numbered from 0
    // again.
    pointBase_ = layer_->points.size();
    layer_->points.reserve(pointBase_ + count);
    for (size_t i = 0; i < count; ++i)
        layer_->AddPoint(in.ReadVector(), true);
}

bool CLwobReader::ReadPolygon(CLwoChunkReader &in, qim::platform::LargeVector<CLwoPolygon> &into, int depth)
{
    if (!in.Has(2))
        return false;
    const uint16_t vertexCount = in.ReadU2();
    auto &vertices = layer_->polygonVertices;
    const size_t first = vertices.size();
    // Room is needed for the indices plus the surface word; the second test keeps first + 0xFFFF
    // within uint32_t, so first and count fit CLwoPolygon.
    if (!in.Has(size_t(vertexCount) * 2 + 2) || first > UINT32_MAX - 0xFFFF)
        return false;
    bool valid = true;
    for (uint16_t i = 0; i < vertexCount; ++i) {
        // Indices are read even past a bad one, so the reader stays aligned with the next field.
        const size_t point = pointBase_ + in.ReadU2();
        valid = valid && point < layer_->points.size();
        vertices.push_back(static_cast<uint32_t>(point));
    }
    int32_t surface = in.ReadI2();
    std::unique_ptr<qim::platform::LargeVector<CLwoPolygon>> details;
    // A negative surface means a count of detail polygons follows: -3 stands for surface 3, stored
    // later as 2.
    if (surface < 0) {
        surface = -surface;
        if (depth >= kMaxDetailDepth || !in.Has(2)) {
            // Detail vertices are added after first, so this resize also clears any that were read
            // for details.
            vertices.resize(first);
            return false;
        }
        const uint16_t count = in.ReadU2();
        for (uint16_t i = 0; i < count; ++i) {
            if (!details)
                details = std::make_unique<qim::platform::LargeVector<CLwoPolygon>>();
            // A detail polygon cut short fails its parent, and the chunk stops.
            if (!ReadPolygon(in, *details, depth + 1)) {
                vertices.resize(first);
                return false;
            }
        }
        // Every detail polygon may have been left out for a bad point; an empty list is dropped so
        // details stays null.
        if (details && details->empty())
            details.reset();
    }
    // A polygon naming a point the file lacks is left out with its details.
    if (!valid) {
        vertices.resize(first);
        // Returning true lets the loop go on to the next polygon; only a short chunk stops it.
        return true;
    }
    CLwoPolygon &polygon = into.emplace_back();
    // File surface numbers start at 1, so 1 becomes position 0 and a file value of 0 gives -1.
    polygon.surface = surface - 1;
    polygon.first = static_cast<uint32_t>(first);
    polygon.count = vertexCount;
    polygon.details = std::move(details);
    return true;
}

void CLwobReader::ReadPolygons(CLwoChunkReader &in)
{
    // A triangle takes 10 bytes, the least a face usually does.
    layer_->polygons.reserve(layer_->polygons.size() + in.GetRemaining() / 10);
    // Three vertices per 10 bytes follows the same triangle estimate; reserve only sizes the
    // arrays.
    layer_->polygonVertices.reserve(layer_->polygonVertices.size() + in.GetRemaining() / 10 * 3);
    // A polygon cut short stops the chunk; the polygons read before it are kept.
    while (!in.AtLimit())
        if (!ReadPolygon(in, layer_->polygons, 0))
            break;
    // The reader ends at the chunk's limit even when a polygon failed partway through it.
    in.SkipToLimit();
}

void CLwobReader::ReadSurface(CLwoChunkReader &in)
{
    auto surface = std::make_unique<CLwoSurface>();
    surface->name = in.ReadString();
    CLwoBlock *block = nullptr;
    // Each texture sub-chunk opens a new block, with the projection taken from its name; the later
    // T sub-chunks fill the newest block.
    auto texture = [&](uint32_t channel) {
        auto made = std::make_unique<CLwoBlock>();
        made->type = CLwoBlock::kImageMap;
        made->channel = channel;
        made->projection = ProjectionFromName(in.ReadString());
        block = made.get();
        surface->blocks.push_back(std::move(made));
    };
    // Each sub-chunk is confined to its own size, so a short or unknown one cannot shift the next
    // header.
    while (in.Has(kSubChunkHeader)) {
        const uint32_t id = in.ReadId();
        const uint16_t size = in.ReadU2();
        CLwoChunkScope sub(in, size);
        switch (id) {
        case LwoId("COLR"): {
            // For example, bytes 255, 128, 0 give red 1, green about 0.5 and blue 0.
            const uint32_t rgb = in.ReadColor24();
            surface->red = static_cast<float>((rgb >> 16) & 0xFF) / 255.0f;
            surface->green = static_cast<float>((rgb >> 8) & 0xFF) / 255.0f;
            surface->blue = static_cast<float>(rgb & 0xFF) / 255.0f;
            break;
        }
        case LwoId("FLAG"):
            if (in.ReadU2() & 0x100)
                surface->doubleSided = 1;
            break;
        case LwoId("LUMI"):
            surface->luminosity = static_cast<float>(in.ReadU2()) / 256.0f;
            break;
        case LwoId("DIFF"):
            surface->diffuse = static_cast<float>(in.ReadU2()) / 256.0f;
            break;
        case LwoId("SPEC"):
            surface->specularity = static_cast<float>(in.ReadU2()) / 256.0f;
            break;
        case LwoId("REFL"):
            surface->reflection = static_cast<float>(in.ReadU2()) / 256.0f;
            break;
        case LwoId("TRAN"):
            surface->transparency = static_cast<float>(in.ReadU2()) / 256.0f;
            break;
        case LwoId("GLOS"):
            surface->glossiness = Glossiness(in.ReadU2(), surface->glossiness);
            break;
        case LwoId("CTEX"):
            texture(LwoId("COLR"));
            break;
        case LwoId("DTEX"):
            texture(LwoId("DIFF"));
            break;
        case LwoId("STEX"):
            texture(LwoId("SPEC"));
            break;
        case LwoId("RTEX"):
            texture(LwoId("REFL"));
            break;
        case LwoId("TTEX"):
            texture(LwoId("TRAN"));
            break;
        case LwoId("BTEX"):
            texture(LwoId("BUMP"));
            break;
        case LwoId("TIMG"):
            // Texture settings that arrive before any texture sub-chunk have no block and are
            // skipped.
            if (block)
                block->imageFileName = in.ReadString();
            break;
        case LwoId("TFLG"):
            if (block)
                block->axis = AxisFromFlags(in.ReadU2());
            break;
        case LwoId("TSIZ"):
            if (block)
                block->size = in.ReadVector();
            break;
        case LwoId("TCTR"):
            if (block)
                block->centre = in.ReadVector();
            break;
        case LwoId("TFAL"):
            if (block)
                block->falloff = in.ReadVector();
            break;
        case LwoId("TVEL"):
            if (block)
                block->rotation = in.ReadVector();
            break;
        case LwoId("TREF"):
            if (block)
                block->referenceObject = in.ReadString();
            break;
        default:
            break;
        }
    }
    in.SkipToLimit();
    // The surface is added even when its sub-chunks ended early.
    layer_->surfaces.push_back(std::move(surface));
}
