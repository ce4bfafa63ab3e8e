/*
 * Maps vertex type codes to byte layouts through a fixed table and turns element counts into
 * primitive counts for each primitive type. Lookup is a linear scan, so an unknown code gives
 * null. PrimitiveRange keeps a start element and two counts, total over all elements and count
 * from the start, and recomputes both when its type or start changes.
 */
#include "geometry/qim_vertex_format.h"

#include "platform/system/qim_assert.h"

#include <algorithm>

using namespace qim::platform;

namespace {

constexpr uint32_t kXyzColor = fvf::kXyz | fvf::kDiffuse;

// Offsets are bytes from the vertex start, position at 0 (12 bytes, 16 for the screen types with
// rhw); each stride is the last part's offset plus its size, e.g. VERTEX_NORMAL_COLOR_TEX1 has
// normal 12, colour 24, uv 28, stride 36.
const VertexLayout kLayouts[] = {
    {VERTEX_COLOR, 16, kXyzColor, -1, 12, -1, -1, false},
    {VERTEX_COLOR_TEX1, 24, kXyzColor | fvf::kTex1, -1, 12, 16, -1, false},
    {VERTEX_COLOR_TEX2, 32, kXyzColor | fvf::kTex2, -1, 12, 16, 24, false},
    {VERTEX_TEX1, 20, fvf::kXyz | fvf::kTex1, -1, -1, 12, -1, false},
    {VERTEX_TEX2, 28, fvf::kXyz | fvf::kTex2, -1, -1, 12, 20, false},
    {VERTEX_COLOR_1000, 16, kXyzColor, -1, 12, -1, -1, false},
    {VERTEX_NORMAL_COLOR, 28, kXyzColor | fvf::kNormal, 12, 24, -1, -1, false},
    {VERTEX_COLOR_TEX1_1011, 24, kXyzColor | fvf::kTex1, -1, 12, 16, -1, false},
    {VERTEX_NORMAL_TEX1, 32, fvf::kXyz | fvf::kNormal | fvf::kTex1, 12, -1, 24, -1, false},
    {VERTEX_NORMAL_COLOR_TEX1, 36, kXyzColor | fvf::kNormal | fvf::kTex1, 12, 24, 28, -1, false},
    {VERTEX_SCREEN_COLOR, 20, fvf::kXyzRhw | fvf::kDiffuse, -1, 16, -1, -1, true},
    {VERTEX_SCREEN_COLOR_TEX1, 28, fvf::kXyzRhw | fvf::kDiffuse | fvf::kTex1, -1, 16, 20, -1, true},
};

} // namespace

const VertexLayout *FindVertexLayout(int32_t type)
{
    for (const VertexLayout &layout : kLayouts)
        if (layout.type == type)
            return &layout;
    return nullptr;
}

// 7 elements give line list 3, line strip 6, fan or strip 5, triangle list 2; a negative result (1
// vertex as a strip) becomes 0.
int32_t PrimitiveCountFor(uint8_t type, int32_t elements)
{
    int32_t count;
    switch (type) {
    case PRIMITIVE_LINE_LIST: count = elements / 2; break;
    case PRIMITIVE_LINE_STRIP: count = elements - 1; break;
    case PRIMITIVE_TRIANGLE_FAN:
    case PRIMITIVE_TRIANGLE_STRIP: count = elements - 2; break;
    case PRIMITIVE_TRIANGLE_LIST: count = elements / 3; break;
    default: count = elements; break;
    }
    return count > 0 ? count : 0;
}

PrimitiveType DevicePrimitiveOf(uint8_t type)
{
    switch (type) {
    case PRIMITIVE_LINE_LIST: return PrimitiveType::LineList;
    case PRIMITIVE_LINE_STRIP: return PrimitiveType::LineStrip;
    case PRIMITIVE_TRIANGLE_FAN: return PrimitiveType::TriangleFan;
    case PRIMITIVE_TRIANGLE_LIST: return PrimitiveType::TriangleList;
    case PRIMITIVE_TRIANGLE_STRIP: return PrimitiveType::TriangleStrip;
    default: return PrimitiveType::PointList;
    }
}

// A negative request gives 0, one above the formable count gives that count: 9 elements as a
// triangle list with request 5 gives 3.
int32_t DrawablePrimitiveCount(uint8_t type, int32_t elements, int32_t requested)
{
    const int32_t count = PrimitiveCountFor(type, elements);
    return requested < count ? std::max(requested, 0) : count;
}

void PrimitiveRange::SetType(uint8_t primitiveType, int32_t elements)
{
    type = primitiveType;
    Recompute(elements);
}

void PrimitiveRange::SetStart(int32_t first, int32_t elements)
{
    QIM_ASSERT(first >= 0 && (first < elements || (first == 0 && elements == 0)));
    // Start equal to elements passes this check though asserted against above, leaving count 0.
    if (first < 0 || first > elements)
        return;
    start = first;
    Recompute(elements);
}

void PrimitiveRange::Recompute(int32_t elements)
{
    // 10 elements, start 4, triangle strip gives total 8 and count 4.
    total = PrimitiveCountFor(type, elements);
    count = PrimitiveCountFor(type, elements - start);
}
