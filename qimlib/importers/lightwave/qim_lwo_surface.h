/*
 * Plain data with public fields, filled by the format readers and read by the mesh builder. A
 * surface owns its blocks in the order they were read, while a block's vmap is a non-owning
 * pointer.
 */
#pragma once
// CLwoSurface and CLwoBlock: the surface attributes and texture layers of a LightWave object.

#include "foundation/qim_string.h"
#include "foundation/qim_vector.h"

#include <cstdint>
#include <memory>
#include <vector>

class CLwoVMap;

class CLwoBlock {
public:
    enum Type : uint16_t { kGradient = 0, kImageMap = 1, kProcedural = 2, kShader = 3 };
    enum Projection : uint16_t { kPlanar = 0, kCylindrical = 1, kSpherical = 2, kCubic = 3, kFront = 4, kUV = 5 };

    uint16_t type = kGradient;
    uint32_t channel = 0;     // COLR, DIFF, LUMI, SPEC, REFL, TRAN, TRNL, BUMP ...
    CString imageFileName;    // LWOB
    int32_t imageIndex = 0;   // LWO2: clip index
    // The LWOB reader sets only kPlanar, kCylindrical or kSpherical, falling back to kPlanar for a
    // texture name it does not know.
    uint16_t projection = kPlanar;
    // The LWOB reader takes the lowest set bit among 1, 2 and 4 of TFLG, giving 0 when none is
    // set.
    uint16_t axis = 0;        // 0 X, 1 Y, 2 Z
    CString uvMapName;
    const CLwoVMap *vmap = nullptr; // resolved by the mesh builder
    uint16_t pixelBlending = 0;
    CVector3 centre, size, rotation, falloff; // LWOB keeps its velocity in `rotation`
    CString referenceObject;
    uint16_t coordinateSystem = 0;
    float widthRepeat = 0;
    // The signed envelope fields default to -1, the unsigned ones to 0.
    int32_t widthRepeatEnvelope = -1;
    float heightRepeat = 0;
    int32_t heightRepeatEnvelope = -1;
    uint16_t antialiasingFlags = 0;
    float antialiasingStrength = 0;
    float amplitude = 0;
    uint32_t amplitudeEnvelope = 0;
    float sticky = 0;
    uint32_t stickyEnvelope = 0;
    uint16_t widthWrap = 0;
    uint16_t heightWrap = 0;
    // Blocks start enabled; the LWOB reader does not change this.
    uint8_t enabled = 1;
    uint16_t opacityType = 0;
    float opacity = 0;
    uint32_t opacityEnvelope = 0;
};

class CLwoSurface {
public:
    std::vector<std::unique_ptr<CLwoBlock>> blocks;
    CString name;
    CString sourceName;
    // The LWOB reader stores these percentages as the file's 16-bit value over 256, so 128 reads
    // as 0.5.
    float diffuse = 0;
    uint32_t diffuseEnvelope = 0;
    float luminosity = 0;
    uint32_t luminosityEnvelope = 0;
    float specularity = 0;
    uint32_t specularityEnvelope = 0;
    float reflection = 0;
    uint32_t reflectionEnvelope = 0;
    float transparency = 0;
    uint32_t transparencyEnvelope = 0;
    float translucency = 0;
    uint32_t translucencyEnvelope = 0;
    float bump = 0;
    uint32_t bumpEnvelope = 0;
    // The LWOB reader maps GLOS to one of four steps from 0.2 to 0.8; a file value under 16 leaves
    // it unchanged.
    float glossiness = 0;
    uint32_t glossinessEnvelope = 0;
    // The LWOB reader sets this to 1 when FLAG has bit 0x100; otherwise it stays 0.
    uint8_t doubleSided = 0;
    // Each channel lies in 0..1, since the LWOB reader divides the COLR bytes by 255.
    float red = 0, green = 0, blue = 0;
    uint32_t colorEnvelope = 0;
    uint16_t lineFlags = 0;
    float lineSize = 0;
    int32_t lineSizeEnvelope = -1;
    uint32_t lineColor = 0; // 0xRRGGBB
    int32_t lineColorEnvelope = -1;
};
