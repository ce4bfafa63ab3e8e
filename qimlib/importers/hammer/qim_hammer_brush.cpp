#include "importers/hammer/qim_hammer_brush.h"

#include "foundation/qim_log.h"
#include "platform/system/qim_assert.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <utility>

namespace {

// Corners of different plane triples closer than this are one corner.
constexpr float kSameCorner = 0.001f;

bool HasCorner(const CPolygon &polygon, const CVector3 &point)
{
    for (int i = 0; i < polygon.GetVertexCount(); ++i)
        if ((polygon.GetPosition(i) - point).LengthSquared() < kSameCorner * kSameCorner)
            return true;
    return false;
}

CBoundingBox PolygonBounds(const CPolygon &polygon)
{
    CBoundingBox box{polygon.GetPosition(0), polygon.GetPosition(0)};
    for (int i = 1; i < polygon.GetVertexCount(); ++i) {
        const CVector3 &p = polygon.GetPosition(i);
        box.min = CVector3(std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z));
        box.max = CVector3(std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z));
    }
    return box;
}

// A face's polygon starts as a square this far out on its plane: beyond any map's extent.
constexpr double kFarAway = 1.0e6;

struct Point {
    double x, y, z;
};

double SignedDistance(const CPlane &plane, const Point &p)
{
    const CVector3 &n = plane.GetNormal();
    return double(n.x) * p.x + double(n.y) * p.y + double(n.z) * p.z + double(plane.GetDistance());
}

// A square on the plane, centred on the point of the plane nearest the origin.
std::vector<Point> PlaneSquare(const CPlane &plane)
{
    const CVector3 &n = plane.GetNormal();
    const double nx = n.x, ny = n.y, nz = n.z;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!std::isfinite(length) || !std::isfinite(double(plane.GetDistance())) || length == 0)
        return {};
    const double ux = nx / length, uy = ny / length, uz = nz / length, d = plane.GetDistance() / length;
    // Any direction not along the normal gives the square's first axis.
    double ax = 0, ay = 0, az = 0;
    if (std::abs(ux) <= std::abs(uy) && std::abs(ux) <= std::abs(uz))
        ax = 1;
    else if (std::abs(uy) <= std::abs(uz))
        ay = 1;
    else
        az = 1;
    // s = normalise(a x u), t = u x s.
    double sx = ay * uz - az * uy, sy = az * ux - ax * uz, sz = ax * uy - ay * ux;
    const double sl = std::sqrt(sx * sx + sy * sy + sz * sz);
    sx /= sl, sy /= sl, sz /= sl;
    const double tx = uy * sz - uz * sy, ty = uz * sx - ux * sz, tz = ux * sy - uy * sx;
    const Point centre{-ux * d, -uy * d, -uz * d};
    const double r = kFarAway;
    auto at = [&](double a, double b) {
        return Point{centre.x + (sx * a + tx * b) * r, centre.y + (sy * a + ty * b) * r, centre.z + (sz * a + tz * b) * r};
    };
    return {at(-1, -1), at(1, -1), at(1, 1), at(-1, 1)};
}

// The part of a convex polygon that is not in front of the plane (corners within the plane's
// tolerance stay, as the corners of the triple intersections do).
std::vector<Point> ClipBehind(const std::vector<Point> &polygon, const CPlane &plane)
{
    const double e = CPlane::kEpsilon;
    std::vector<Point> kept;
    kept.reserve(polygon.size() + 1);
    const size_t count = polygon.size();
    for (size_t i = 0; i < count; ++i) {
        const Point &a = polygon[i];
        const Point &b = polygon[(i + 1) % count];
        const double da = SignedDistance(plane, a), db = SignedDistance(plane, b);
        if (da <= e)
            kept.push_back(a);
        if ((da <= e) != (db <= e)) {
            // The edge crosses the plane: the corner where it meets it.
            const double t = da / (da - db);
            kept.push_back(Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t});
        }
    }
    return kept;
}

void DumpPoint(CLog *log, const CVector3 &p)
{
    log->WriteLine("%f, %f, %f", double(p.x), double(p.y), double(p.z));
}

void DumpAxis(CLog *log, const char *label, const CPlane &axis)
{
    const CVector3 &a = axis.GetNormal();
    log->WriteLine("%s : %f,%f,%f,%f", label, double(a.x), double(a.y), double(a.z), double(axis.GetDistance()));
}

} // namespace

bool HammerBoxesMeet(const CBoundingBox &a, const CBoundingBox &b)
{
    const float e = CPlane::kEpsilon;
    return a.min.x <= b.max.x + e && a.max.x >= b.min.x - e && a.min.y <= b.max.y + e && a.max.y >= b.min.y - e &&
           a.min.z <= b.max.z + e && a.max.z >= b.min.z - e;
}

bool IsNullTexture(const std::string &name)
{
    if (name.size() != 4)
        return false;
    const char *null = "null";
    for (size_t i = 0; i < 4; ++i) {
        const char c = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
        if (c != null[i])
            return false;
    }
    return true;
}

CHammerFace::CHammerFace(const CHammerFace &other)
    : textureName(other.textureName), axisU(other.axisU), axisV(other.axisV), rotation(other.rotation),
      scaleU(other.scaleU), scaleV(other.scaleV), textureWidth(other.textureWidth),
      textureHeight(other.textureHeight), points{other.points[0], other.points[1], other.points[2]},
      plane(other.plane)
{
    polygon = other.polygon;
}

void CHammerFace::SetTextureSize(float width, float height)
{
    textureWidth = width > 0 ? width : kHammerMissingTextureSize;
    textureHeight = height > 0 ? height : kHammerMissingTextureSize;
}

CVector2 CHammerFace::TextureCoordinates(const CVector3 &p) const
{
    const float u = axisU.GetNormal().Dot(p) / textureWidth / scaleU + axisU.GetDistance() / textureWidth;
    const float v = axisV.GetNormal().Dot(p) / textureHeight / scaleV + axisV.GetDistance() / textureHeight;
    return CVector2(u, v);
}

void CHammerFace::Dump(CLog *log) const
{
    QIM_ASSERT(log != nullptr);
    log->WriteLine("Texture name : %s", textureName.c_str());
    log->WriteLine("Texture rotation: %f", double(rotation));
    log->WriteLine("Texture scale U : %f", double(scaleU));
    log->WriteLine("Texture scale V : %f", double(scaleV));
    DumpAxis(log, "Texture axis U plane", axisU);
    DumpAxis(log, "Texture axis V plane", axisV);
    log->WriteLine("Plane vertices :");
    log->Indent(1);
    for (const CVector3 &p : points)
        DumpPoint(log, p);
    log->Unindent(1);
    log->WriteLine("Plane :");
    log->Indent(1);
    plane.Dump(log);
    log->Unindent(1);
    log->WriteLine("Polygon :");
    log->Indent(1);
    polygon.Dump(log);
    log->Unindent(1);
}

std::unique_ptr<CHammerBrush> CHammerBrush::CloneDrawnFaces() const
{
    auto copy = std::make_unique<CHammerBrush>();
    for (const auto &face : faces_)
        if (face->polygon.GetVertexCount() >= 3)
            copy->faces_.push_back(std::make_unique<CHammerFace>(*face));
    copy->bounds_ = bounds_;
    copy->hasBounds_ = hasBounds_;
    copy->Chain();
    return copy;
}

void CHammerBrush::AddFace(std::unique_ptr<CHammerFace> face)
{
    QIM_ASSERT(face != nullptr);
    if (face)
        faces_.push_back(std::move(face));
}

CHammerFace *CHammerBrush::GetFace(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetFacesCount());
    return index >= 0 && index < GetFacesCount() ? faces_[size_t(index)].get() : nullptr;
}

void CHammerBrush::Chain()
{
    for (size_t i = 0; i < faces_.size(); ++i) {
        CHammerFace *following = i + 1 < faces_.size() ? faces_[i + 1].get() : nullptr;
        faces_[i]->next = following;
        // Assigning a polygon to itself clears the link it may still hold to a face now gone.
        CPolygon &polygon = faces_[i]->polygon;
        const CPolygon &same = polygon;
        polygon = same;
        if (following)
            faces_[i]->polygon.AppendToChain(&following->polygon);
    }
}

void CHammerBrush::BuildPolygons()
{
    const size_t n = faces_.size();
    for (const auto &face : faces_)
        face->polygon = CPolygon();
    for (size_t f = 0; f < n; ++f) {
        const CPlane &plane = faces_[f]->plane;
        if (plane.IsDegenerate())
            continue;
        // The face's plane, as a square far larger than any map, cut by every other face's plane.
        std::vector<Point> polygon = PlaneSquare(plane);
        for (size_t c = 0; c < n && polygon.size() >= 3; ++c)
            if (c != f && !faces_[c]->plane.IsDegenerate())
                polygon = ClipBehind(polygon, faces_[c]->plane);
        CPolygon &out = faces_[f]->polygon;
        for (const Point &p : polygon) {
            // A corner left on the square's edge belongs to no other face: the brush is open there.
            if (!(std::abs(p.x) < kFarAway / 2 && std::abs(p.y) < kFarAway / 2 && std::abs(p.z) < kFarAway / 2))
                continue;
            const CVector3 corner(float(p.x), float(p.y), float(p.z));
            // Repeats of a corner would make the polygon's own plane (its first three vertices)
            // degenerate.
            if (!HasCorner(out, corner))
                out.AddVertex(corner);
        }
    }
    for (const auto &face : faces_) {
        CPolygon &polygon = face->polygon;
        if (polygon.GetVertexCount() < 3)
            continue;
        polygon.OrderVertices();
        // The turn of the whole outline decides: near the point where many faces meet, a polygon's
        // first three corners may lie almost in a line and give the wrong side.
        CVector3 turn;
        for (int v = 1; v + 1 < polygon.GetVertexCount(); ++v)
            turn += (polygon.GetPosition(v) - polygon.GetPosition(0)).Cross(polygon.GetPosition(v + 1) - polygon.GetPosition(0));
        if (turn.Dot(face->plane.GetNormal()) < 0)
            polygon.Reverse();
        for (int v = 0; v < polygon.GetVertexCount(); ++v) {
            CPolyVertex &vertex = polygon.GetVertexRef(v);
            vertex.uv = face->TextureCoordinates(vertex.position);
        }
    }
    Chain();
    ComputeBounds();
}

void CHammerBrush::ComputeBounds()
{
    hasBounds_ = false;
    for (const auto &face : faces_) {
        if (face->polygon.GetVertexCount() == 0)
            continue;
        const CBoundingBox box = PolygonBounds(face->polygon);
        if (!hasBounds_) {
            bounds_ = box;
            hasBounds_ = true;
            continue;
        }
        bounds_.min = CVector3(std::min(bounds_.min.x, box.min.x), std::min(bounds_.min.y, box.min.y),
                               std::min(bounds_.min.z, box.min.z));
        bounds_.max = CVector3(std::max(bounds_.max.x, box.max.x), std::max(bounds_.max.y, box.max.y),
                               std::max(bounds_.max.z, box.max.z));
    }
}

bool CHammerBrush::IsSolid() const
{
    int drawn = 0;
    for (const auto &face : faces_)
        drawn += face->polygon.GetVertexCount() >= 3;
    return hasBounds_ && drawn >= 4;
}

void CHammerBrush::ClipBy(const CHammerBrush &clipper, bool later)
{
    // A face wholly outside the clipper's box is outside the clipper: kept whole rather than cut
    // along planes that never reach it. A brush none of whose faces reach the box stays as it is.
    auto reaches = [&clipper](const CHammerFace &face) {
        return clipper.hasBounds_ && face.polygon.GetVertexCount() >= 3 &&
               HammerBoxesMeet(PolygonBounds(face.polygon), clipper.bounds_);
    };
    size_t first = 0;
    while (first < faces_.size() && !reaches(*faces_[first]))
        ++first;
    if (first == faces_.size())
        return;
    std::vector<std::unique_ptr<CHammerFace>> kept;
    kept.reserve(faces_.size());
    auto keepPart = [&kept](const CHammerFace &face, const CPolygon &part) {
        auto piece = std::make_unique<CHammerFace>(face);
        piece->polygon = part;
        kept.push_back(std::move(piece));
    };
    for (size_t i = 0; i < faces_.size(); ++i) {
        std::unique_ptr<CHammerFace> &face = faces_[i];
        if (i < first || !reaches(*face)) {
            if (face->polygon.GetVertexCount() >= 3)
                kept.push_back(std::move(face));
            continue;
        }
        // What is left of the face inside every clipper plane seen so far.
        CPolygon rest = face->polygon;
        bool whole = true;
        for (const auto &cut : clipper.faces_) {
            const CPlane &plane = cut->plane;
            if (plane.IsDegenerate())
                continue;
            const CPlane::Side side = plane.ClassifyPolygon(rest);
            if (side == CPlane::kBehind)
                continue;
            if (side == CPlane::kOn) {
                const bool sameWay = plane.GetNormal().Dot(face->plane.GetNormal()) >= 1.0f - CPlane::kEpsilon;
                if (!sameWay || later)
                    continue;
            }
            if (side == CPlane::kOn || side == CPlane::kFront) {
                if (whole)
                    kept.push_back(std::move(face));
                else
                    keepPart(*face, rest);
                break;
            }
            // Spanning: the part in front is outside the clipper; the rest goes on.
            CPolygon front, back;
            rest.Split(plane, front, back);
            if (front.GetVertexCount() >= 3)
                keepPart(*face, front);
            if (back.GetVertexCount() < 3)
                break;
            rest = back;
            whole = false;
        }
    }
    faces_ = std::move(kept);
}

void CHammerBrush::Dump(CLog *log) const
{
    QIM_ASSERT(log != nullptr);
    log->WriteSection("Faces = %d", GetFacesCount());
    for (int i = 0; i < GetFacesCount(); ++i) {
        log->Write("Face %d ", i);
        log->BeginBlock();
        faces_[size_t(i)]->Dump(log);
        log->EndBlock();
        log->NewLines(1);
    }
}
