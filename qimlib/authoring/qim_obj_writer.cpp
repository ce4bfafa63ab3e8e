/*
 * Produces Wavefront OBJ and MTL text from a CObjMeshDescription and saves the pair to disk.
 * WriteObj emits vertex, texture-coordinate and normal records, then faces with usemtl switches.
 * WriteMtl writes one block per material. SaveObj names the library after the OBJ file's title and
 * places it beside that file. MakeObjSphere builds a test sphere whose faces use separate
 * position, texture and normal indices.
 */
#include "authoring/qim_obj_writer.h"

#include "foundation/qim_path.h"
#include "platform/files/qim_fs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kPi = 3.14159265f;

// A negative snprintf result appends nothing, and output too long for the buffer is cut to 127
// characters.
void Append(std::string &out, const char *format, double a, double b, double c)
{
    char line[128];
    const int n = std::snprintf(line, sizeof line, format, a, b, c);
    out.append(line, size_t(std::clamp(n, 0, int(sizeof line) - 1)));
}

bool SaveText(const std::string &path, const std::string &text)
{
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "wb");
    return file && std::fwrite(text.data(), 1, text.size(), file.get()) == text.size() && std::fflush(file.get()) == 0;
}

} // namespace

std::string WriteObj(const CObjMeshDescription &mesh, const std::string &libraryName)
{
    std::string out = "# made by qimtool\n";
    if (!mesh.materials.empty())
        out += "mtllib " + libraryName + "\n";
    for (const CVector3 &p : mesh.positions)
        Append(out, "v %.6g %.6g %.6g\n", p.x, p.y, p.z);
    for (const CVector2 &t : mesh.texCoords)
        Append(out, "vt %.6g %.6g%.0f\n", t.x, t.y, 0.0);
    for (const CVector3 &n : mesh.normals)
        Append(out, "vn %.6g %.6g %.6g\n", n.x, n.y, n.z);
    // -1 matches no material, so the first face with a valid material always emits usemtl.
    int current = -1;
    char number[48];
    for (const auto &face : mesh.faces) {
        // A material index that is out of range leaves the previous material in effect.
        if (face.material != current && face.material >= 0 && size_t(face.material) < mesh.materials.size()) {
            current = face.material;
            out += "usemtl " + mesh.materials[size_t(current)].name + "\n";
        }
        out += 'f';
        for (const auto &c : face.corners) {
            // Zero fields are omitted, giving the four OBJ corner forms: v/t/n, v/t, v//n, or v
            // alone.
            int n;
            if (c.texCoord && c.normal)
                n = std::snprintf(number, sizeof number, " %d/%d/%d", c.vertex, c.texCoord, c.normal);
            else if (c.texCoord)
                n = std::snprintf(number, sizeof number, " %d/%d", c.vertex, c.texCoord);
            else if (c.normal)
                n = std::snprintf(number, sizeof number, " %d//%d", c.vertex, c.normal);
            else
                n = std::snprintf(number, sizeof number, " %d", c.vertex);
            out.append(number, size_t(std::clamp(n, 0, int(sizeof number) - 1)));
        }
        out += '\n';
    }
    return out;
}

std::string WriteMtl(const CObjMeshDescription &mesh)
{
    std::string out = "# made by qimtool\n";
    for (const auto &m : mesh.materials) {
        out += "newmtl " + m.name + "\n";
        // Ambient is a fifth of the diffuse colour; specular, exponent, opacity and illumination
        // model are the same fixed values for every material.
        Append(out, "Ka %.6g %.6g %.6g\n", m.diffuse[0] * 0.2, m.diffuse[1] * 0.2, m.diffuse[2] * 0.2);
        Append(out, "Kd %.6g %.6g %.6g\n", m.diffuse[0], m.diffuse[1], m.diffuse[2]);
        out += "Ks 0.5 0.5 0.5\nNs 32\nd 1\nillum 2\n";
        if (!m.diffuseMap.empty())
            out += "map_Kd " + m.diffuseMap + "\n";
        out += '\n';
    }
    return out;
}

bool SaveObj(const CObjMeshDescription &mesh, const std::string &objPath)
{
    const CPath path(objPath);
    const std::string library = path.GetTitle() + ".mtl";
    // The OBJ is written first; if that fails, no library is written.
    if (!SaveText(objPath, WriteObj(mesh, library)))
        return false;
    // The library is written to the OBJ's directory under the same name that mtllib gives, so the
    // relative reference resolves.
    return mesh.materials.empty() || SaveText(qim::JoinPath(path.GetDirectory(), library), WriteMtl(mesh));
}

CObjMeshDescription MakeObjSphere(float radius, int segments, const float rgb[3], const std::string &image)
{
    CObjMeshDescription mesh;
    segments = std::max(segments, 3);
    // For example, 8 segments gives 4 rings; fewer than 4 segments still gives 2 rings.
    const int rings = std::max(segments / 2, 2);
    CObjMeshDescription::Material paint;
    paint.name = "Paint";
    std::copy(rgb, rgb + 3, paint.diffuse);
    mesh.materials.push_back(paint);
    if (!image.empty()) {
        CObjMeshDescription::Material picture;
        picture.name = "Picture";
        picture.diffuseMap = image;
        mesh.materials.push_back(picture);
    }
    // Points: one per ring and segment (poles included as rings); normals alongside.
    for (int r = 0; r <= rings; ++r) {
        const float polar = kPi * float(r) / float(rings);
        for (int s = 0; s < segments; ++s) {
            const float around = 2 * kPi * float(s) / float(segments);
            const CVector3 n(std::sin(polar) * std::cos(around), std::cos(polar), std::sin(polar) * std::sin(around));
            mesh.positions.push_back(n * radius);
            mesh.normals.push_back(n);
        }
    }
    // Texture coordinates have an extra column for the seam, and v runs from 0 at the top ring to
    // 1 at the bottom.
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
            mesh.texCoords.emplace_back(float(s) / float(segments), float(r) / float(rings));
    auto point = [segments](int s, int r) { return r * segments + s % segments + 1; };
    auto coord = [segments](int s, int r) { return r * (segments + 1) + s + 1; };
    // Normals were pushed alongside positions, so the point number serves as the normal index as
    // well; the +1 in the lambdas makes the numbers 1-based.
    auto corner = [&](int s, int r) { return CObjMeshDescription::Corner{point(s, r), coord(s, r), point(s, r)}; };
    for (int r = 0; r < rings; ++r) {
        // Rings from rings / 2 down use the Picture material when an image is given.
        const int material = image.empty() || r < rings / 2 ? 0 : 1;
        for (int s = 0; s < segments; ++s) {
            // On the top ring the first triangle would join two coincident pole points, so it is
            // skipped; the second is skipped on the bottom ring for the same reason.
            if (r > 0)
                mesh.faces.push_back({material, {corner(s, r), corner(s + 1, r), corner(s + 1, r + 1)}});
            if (r + 1 < rings)
                mesh.faces.push_back({material, {corner(s, r), corner(s + 1, r + 1), corner(s, r + 1)}});
        }
    }
    return mesh;
}
