/*
 * Reads the SURF, CLIP and ENVL chunks of an LWO2 file, and the BLOK sub-chunks inside SURF, into
 * CLwoSurface, CLwoBlock, CLwoClip and CLwoEnvelope objects. Each reader takes its fixed leading
 * fields first. It then loops over sub-chunks made of a 4-byte ID and a 2-byte size, handling each
 * one inside a CLwoChunkScope of that size and ignoring IDs it does not know. The surface reader
 * hands each BLOK to the block reader, which hands TMAP to the texture-map reader, all on the same
 * chunk reader. Fields read only to get past them are dropped, and each reader ends with
 * SkipToLimit.
 */
#include "importers/lightwave/qim_lwo2_surface.h"

#include "foundation/qim_log.h"
#include "importers/lightwave/qim_lwo_chunk.h"
#include "importers/lightwave/qim_lwo_envelope.h"
#include "importers/lightwave/qim_lwo_surface.h"

#include <cmath>

namespace {

// A 4-byte ID plus a 2-byte size. Each loop stops once fewer bytes than this are left, and
// SkipToLimit passes over that tail.
constexpr size_t kSubChunkHeader = 6;

// One colour component as a byte of the packed line colour; out-of-range values are clamped
// instead of spilling into the neighbouring component.
uint32_t ColorByte(float component)
{
    // Scales 0..1 to 0..255 and truncates. For example, 0.5 gives 127.5, stored as 127, and 1.2
    // gives 306, clamped to 255.
    const float scaled = component * 255.0f;
    // The comparison is negated so that NaN gives 0, just as zero and negative values do.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

void ReadLine(CLwoChunkReader &in, CLwoSurface &surface)
{
    // Only the low bit of the flags is kept. The mesh builder draws the surface as lines when it
    // is 1.
    surface.lineFlags = in.ReadU2() & 1;
    // A LINE sub-chunk may end after the flags or after the size. Fields it leaves out keep the
    // surface's defaults.
    if (in.AtLimit())
        return;
    surface.lineSize = in.ReadF4();
    surface.lineSizeEnvelope = static_cast<int32_t>(in.ReadIndex());
    if (in.AtLimit())
        return;
    const CVector3 color = in.ReadVector();
    // Packed as 0x00RRGGBB, with red in bits 16-23, green in bits 8-15 and blue in bits 0-7.
    surface.lineColor = ColorByte(color.x) << 16 | ColorByte(color.y) << 8 | ColorByte(color.z);
    surface.lineColorEnvelope = static_cast<int32_t>(in.ReadIndex());
}

void ReadTextureMap(CLwoChunkReader &in, CLwoBlock &block)
{
    // TMAP carries its own nested sub-chunks. CNTR, SIZE and ROTA are each a vector followed by an
    // envelope index, which is read and dropped.
    while (in.Has(kSubChunkHeader)) {
        const uint32_t id = in.ReadId();
        const uint16_t size = in.ReadU2();
        CLwoChunkScope sub(in, size);
        switch (id) {
        case LwoId("CNTR"):
            block.centre = in.ReadVector();
            in.ReadIndex();
            break;
        case LwoId("SIZE"):
            block.size = in.ReadVector();
            in.ReadIndex();
            break;
        case LwoId("ROTA"):
            block.rotation = in.ReadVector();
            in.ReadIndex();
            break;
        case LwoId("FALL"):
            // The falloff type is read and dropped; only the falloff vector is kept.
            in.ReadU2();
            block.falloff = in.ReadVector();
            in.ReadIndex();
            break;
        case LwoId("OREF"):
            block.referenceObject = in.ReadString();
            break;
        case LwoId("CSYS"):
            block.coordinateSystem = in.ReadU2();
            break;
        default:
            break;
        }
    }
    in.SkipToLimit();
}

} // namespace

std::unique_ptr<CLwoBlock> ReadLwo2Block(CLwoChunkReader &in, CLog *log)
{
    auto block = std::make_unique<CLwoBlock>();
    // A BLOK too short to hold even its header yields a block with every field at its default,
    // type included.
    if (!in.Has(kSubChunkHeader)) {
        in.SkipToLimit();
        return block;
    }
    // The header's own size is not used: its sub-chunks and the block's are read as one sequence.
    switch (in.ReadId()) {
    case LwoId("IMAP"):
        block->type = CLwoBlock::kImageMap;
        break;
    case LwoId("PROC"):
        block->type = CLwoBlock::kProcedural;
        break;
    case LwoId("GRAD"):
        block->type = CLwoBlock::kGradient;
        break;
    case LwoId("SHDR"):
        block->type = CLwoBlock::kShader;
        break;
    // Any other header ID leaves the block's type at its default, so the builder never treats it
    // as an image map.
    default:
        break;
    }
    // Skips the header's size field, then the ordinal string, to reach the first attribute
    // sub-chunk.
    in.ReadU2();
    in.ReadString(); // ordinal
    while (in.Has(kSubChunkHeader)) {
        const uint32_t id = in.ReadId();
        const uint16_t size = in.ReadU2();
        CLwoChunkScope sub(in, size);
        switch (id) {
        case LwoId("CHAN"):
            block->channel = in.ReadId();
            break;
        case LwoId("ENAB"):
            block->enabled = in.ReadU2() != 0;
            break;
        case LwoId("OPAC"):
            block->opacityType = in.ReadU2();
            block->opacity = in.ReadF4();
            block->opacityEnvelope = in.ReadIndex();
            break;
        case LwoId("AXIS"):
            block->axis = in.ReadU2();
            break;
        case LwoId("PROJ"): {
            const uint16_t projection = in.ReadU2();
            // Projection values outside 1 to 5 are stored as 0.
            block->projection = (projection >= 1 && projection <= 5) ? projection : 0;
            break;
        }
        case LwoId("IMAG"):
            // This is a 1-based clip number. The builder looks it up at position imageIndex - 1 in
            // the layer's clips, so 0 names no image.
            block->imageIndex = static_cast<int32_t>(in.ReadIndex());
            break;
        case LwoId("WRAP"):
            block->widthWrap = in.ReadU2();
            block->heightWrap = in.ReadU2();
            break;
        case LwoId("WRPW"):
            block->widthRepeat = in.ReadF4();
            block->widthRepeatEnvelope = static_cast<int32_t>(in.ReadIndex());
            break;
        case LwoId("WRPH"):
            block->heightRepeat = in.ReadF4();
            block->heightRepeatEnvelope = static_cast<int32_t>(in.ReadIndex());
            break;
        case LwoId("AAST"):
            block->antialiasingFlags = in.ReadU2();
            block->antialiasingStrength = in.ReadF4();
            break;
        case LwoId("PIXB"):
            block->pixelBlending = in.ReadU2();
            break;
        case LwoId("STCK"):
            block->sticky = in.ReadF4();
            block->stickyEnvelope = in.ReadIndex();
            break;
        case LwoId("TAMP"):
            block->amplitude = in.ReadF4();
            block->amplitudeEnvelope = in.ReadIndex();
            break;
        case LwoId("VMAP"):
            // The builder uses this name to find a UV vertex map in the layer; when the map is
            // found, its UVs replace the projection.
            block->uvMapName = in.ReadString();
            if (log)
                log->WriteLine("UV map name = %s", block->uvMapName.GetBuffer());
            break;
        case LwoId("FUNC"):
            in.ReadString();
            break;
        case LwoId("TMAP"):
            // ReadTextureMap loops only while the TMAP sub-chunk's scope has a full header left,
            // so its nested sub-chunks stay inside it.
            ReadTextureMap(in, *block);
            break;
        default:
            break;
        }
    }
    in.SkipToLimit();
    return block;
}

std::unique_ptr<CLwoSurface> ReadLwo2Surface(CLwoChunkReader &in, CLog *log)
{
    auto surface = std::make_unique<CLwoSurface>();
    // The surface name and the source name come before any sub-chunk.
    surface->name = in.ReadString();
    surface->sourceName = in.ReadString();
    while (in.Has(kSubChunkHeader)) {
        const uint32_t id = in.ReadId();
        const uint16_t size = in.ReadU2();
        CLwoChunkScope sub(in, size);
        // Scalar attributes: a float and its envelope index.
        auto scalar = [&in](float &value, uint32_t &envelope) {
            value = in.ReadF4();
            envelope = in.ReadIndex();
        };
        switch (id) {
        case LwoId("COLR"): {
            const CVector3 color = in.ReadVector();
            surface->red = color.x;
            surface->green = color.y;
            surface->blue = color.z;
            surface->colorEnvelope = in.ReadIndex();
            break;
        }
        case LwoId("DIFF"):
            scalar(surface->diffuse, surface->diffuseEnvelope);
            break;
        case LwoId("LUMI"):
            scalar(surface->luminosity, surface->luminosityEnvelope);
            break;
        case LwoId("SPEC"):
            scalar(surface->specularity, surface->specularityEnvelope);
            break;
        case LwoId("REFL"):
            scalar(surface->reflection, surface->reflectionEnvelope);
            break;
        case LwoId("TRAN"):
            scalar(surface->transparency, surface->transparencyEnvelope);
            break;
        case LwoId("TRNL"):
            scalar(surface->translucency, surface->translucencyEnvelope);
            break;
        case LwoId("GLOS"):
            scalar(surface->glossiness, surface->glossinessEnvelope);
            break;
        case LwoId("BUMP"):
            scalar(surface->bump, surface->bumpEnvelope);
            break;
        case LwoId("SIDE"):
            // Only the value 3 marks the surface as double-sided. Any other value leaves the flag
            // unchanged, so a later SIDE cannot clear it.
            if (in.ReadU2() == 3)
                surface->doubleSided = 1;
            break;
        case LwoId("LINE"):
            ReadLine(in, *surface);
            break;
        case LwoId("BLOK"):
            // Each BLOK appends one block, in file order. In the builder, the last COLR image-map
            // block decides the texture coordinates.
            surface->blocks.push_back(ReadLwo2Block(in, log));
            break;
        default:
            break;
        }
    }
    in.SkipToLimit();
    return surface;
}

std::unique_ptr<CLwoClip> ReadLwo2Clip(CLwoChunkReader &in)
{
    auto clip = std::make_unique<CLwoClip>();
    // The clip index is read as a plain 4-byte integer, not through ReadIndex as envelope indices
    // are.
    clip->index = in.ReadU4();
    while (in.Has(kSubChunkHeader)) {
        const uint32_t id = in.ReadId();
        const uint16_t size = in.ReadU2();
        CLwoChunkScope sub(in, size);
        switch (id) {
        case LwoId("STIL"):
            // STIL, XREF and STCC each set the kind, so whichever comes last in the chunk decides
            // it. Only STIL keeps its file name; the others' fields are read and dropped.
            clip->kind = CLwoClip::kStill;
            clip->fileName = in.ReadString();
            break;
        case LwoId("XREF"):
            clip->kind = CLwoClip::kReference;
            in.ReadU4();
            in.ReadString();
            break;
        case LwoId("STCC"):
            clip->kind = CLwoClip::kSequence;
            in.ReadI2();
            in.ReadI2();
            in.ReadString();
            break;
        case LwoId("TIME"):
            clip->startTime = in.ReadF4();
            clip->duration = in.ReadF4();
            clip->frameRate = in.ReadF4();
            break;
        case LwoId("CONT"):
            clip->contrast = in.ReadF4();
            clip->contrastEnvelope = in.ReadIndex();
            break;
        default:
            break;
        }
    }
    in.SkipToLimit();
    return clip;
}

namespace {

// Maps a span ID to the numeric span type 0..5 stored in a key. An unknown ID returns false and
// leaves type untouched.
bool SpanType(uint32_t id, uint8_t &type)
{
    switch (id) {
    case LwoId("TCB "):
        type = 0;
        return true;
    case LwoId("HERM"):
        type = 1;
        return true;
    case LwoId("BEZI"):
        type = 2;
        return true;
    case LwoId("LINE"):
        type = 3;
        return true;
    case LwoId("STEP"):
        type = 4;
        return true;
    case LwoId("BEZ2"):
        type = 5;
        return true;
    default:
        return false;
    }
}

} // namespace

std::unique_ptr<CLwoEnvelope> ReadLwo2Envelope(CLwoChunkReader &in)
{
    auto envelope = std::make_unique<CLwoEnvelope>();
    envelope->index = in.ReadIndex();
    while (in.Has(kSubChunkHeader)) {
        const uint32_t id = in.ReadId();
        const uint16_t size = in.ReadU2();
        CLwoChunkScope sub(in, size);
        switch (id) {
        case LwoId("TYPE"):
            // The two TYPE bytes are stored as read.
            envelope->type[0] = in.ReadU1();
            envelope->type[1] = in.ReadU1();
            break;
        case LwoId("PRE "):
            envelope->preBehaviour = in.ReadI2();
            break;
        case LwoId("POST"):
            envelope->postBehaviour = in.ReadI2();
            break;
        case LwoId("KEY "): {
            auto key = std::make_unique<CLwoKey>();
            key->time = in.ReadF4();
            key->value = in.ReadF4();
            envelope->keys.push_back(std::move(key));
            break;
        }
        case LwoId("SPAN"): {
            // A SPAN describes the key read just before it. A SPAN that comes before any KEY is
            // ignored.
            if (envelope->keys.empty())
                break;
            CLwoKey &key = *envelope->keys.back();
            const uint32_t span = in.ReadId();
            // The return value is ignored, so an unknown span ID leaves the key's span type at its
            // default.
            SpanType(span, key.spanType);
            // Every remaining whole float becomes a parameter. ConvertLwoEnvelope keeps only the
            // first six and pads with 0 when fewer are present.
            while (in.Has(4))
                key.parameters.push_back(in.ReadF4());
            break;
        }
        case LwoId("NAME"):
            envelope->name = in.ReadString();
            break;
        default:
            break;
        }
    }
    in.SkipToLimit();
    return envelope;
}
