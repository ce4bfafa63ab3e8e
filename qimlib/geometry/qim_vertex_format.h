#pragma once
// The engine's vertex types (layouts of the vertex buffers) and primitive types, shared by the
// buffers, the mesh builders and the file records.

#include "platform/gpu/qim_device.h"

#include <cstdint>

// Vertex type codes.
enum VertexTypeCode : int32_t {
    VERTEX_COLOR = 0,                // position, colour
    VERTEX_COLOR_TEX1 = 1,           // position, colour, one texture pair
    VERTEX_COLOR_TEX2 = 2,           // position, colour, two texture pairs
    VERTEX_TEX1 = 3,                 // position, one texture pair
    VERTEX_TEX2 = 4,                 // position, two texture pairs
    VERTEX_COLOR_1000 = 1000,        // as VERTEX_COLOR
    VERTEX_NORMAL_COLOR = 1002,      // position, normal, colour
    VERTEX_COLOR_TEX1_1011 = 1011,   // as VERTEX_COLOR_TEX1
    VERTEX_NORMAL_TEX1 = 1019,       // position, normal, one texture pair
    VERTEX_NORMAL_COLOR_TEX1 = 1027, // position, normal, colour, one texture pair
    VERTEX_SCREEN_COLOR = 1035,      // screen position (x, y, z, rhw), colour
    VERTEX_SCREEN_COLOR_TEX1 = 1036, // screen position, colour, one texture pair
};

// Where each part of a vertex lies; -1 for parts the type does not have.
struct VertexLayout {
    int32_t type;
    uint32_t stride;
    uint32_t format; // flexible vertex format flags
    int32_t normal;
    int32_t color;
    int32_t tex0;
    int32_t tex1;
    bool screen;
};

// Null for a code outside the table.
const VertexLayout *FindVertexLayout(int32_t type);

// Primitive types of the engine, one byte.
enum PrimitiveTypeCode : uint8_t {
    PRIMITIVE_POINT_LIST = 0,
    PRIMITIVE_LINE_LIST = 1,
    PRIMITIVE_LINE_STRIP = 2,
    PRIMITIVE_TRIANGLE_FAN = 3,
    PRIMITIVE_TRIANGLE_LIST = 4,
    PRIMITIVE_TRIANGLE_STRIP = 5,
};

// Primitives that `elements` vertices or indices make; never negative. Unknown types count as points.
int32_t PrimitiveCountFor(uint8_t type, int32_t elements);
// The primitives a draw may take: the requested count (set by hand or computed for another type),
// never more than `elements` can form, never negative.
int32_t DrawablePrimitiveCount(uint8_t type, int32_t elements, int32_t requested);

// What a buffer of vertices or indices draws: its primitive type, the first element drawn, the
// primitives from there (which a caller may set by hand) and from the first element.
struct PrimitiveRange {
    uint8_t type = PRIMITIVE_POINT_LIST;
    int32_t start = 0;
    int32_t count = 0;
    int32_t total = 0;

    // Each recomputes both counts over the buffer's `elements`.
    void SetType(uint8_t primitiveType, int32_t elements);
    // A start beyond the elements is refused.
    void SetStart(int32_t first, int32_t elements);
    void Recompute(int32_t elements);
    // The primitives a draw as `primitiveType` may take.
    int32_t Drawable(uint8_t primitiveType, int32_t elements) const
    {
        return DrawablePrimitiveCount(primitiveType, elements - start, count);
    }
};

// Calls the buffer's draw operation for a primitive type; unknown types draw as points.
template <class Buffer>
void DrawPrimitivesAs(Buffer &buffer, uint8_t type)
{
    switch (type) {
    case PRIMITIVE_LINE_LIST: buffer.DrawLineList(); break;
    case PRIMITIVE_LINE_STRIP: buffer.DrawLineStrip(); break;
    case PRIMITIVE_TRIANGLE_FAN: buffer.DrawTriangleFan(); break;
    case PRIMITIVE_TRIANGLE_LIST: buffer.DrawTriangleList(); break;
    case PRIMITIVE_TRIANGLE_STRIP: buffer.DrawTriangleStrip(); break;
    default: buffer.DrawPointList(); break;
    }
}

// The device's primitive for an engine primitive type; unknown types draw as points.
qim::platform::PrimitiveType DevicePrimitiveOf(uint8_t type);
