/*
 * Reads OBJ text into an OBJ_Model in two passes, whether the text comes from memory (Read) or
 * from a file (ReadFile). The first pass counts vertex and face lines so that the model's arrays
 * can be reserved. The second pass sends each logical line to VertexLine, FaceLine or
 * MaterialLine. These share the newGroup_ and newSubset_ flags, which split runs of vertex lines
 * into groups and runs of faces into subsets. ForEachPiece gives both passes the file in pieces
 * that end on whole lines, so a line is never split between two calls.
 */
#include "importers/obj/qim_obj_reader.h"

#include "importers/obj/qim_obj_text.h"

#include <cstring>
#include <vector>


namespace {

// The starting size of the piece buffer; it is doubled only when a single line does not fit.
constexpr size_t kChunk = size_t(1) << 20;

// Bytes of the buffer up to the end of its last whole line (one not continued onto the next); 0
// when there is none.
size_t WholeLines(const char *data, size_t size)
{
    // Scans backwards for the last line feed that really ends a line. A feed after a backslash, or
    // after a backslash and CR, belongs to a continued line and is passed over. So for "a\\\nb"
    // the result is 0.
    for (size_t i = size; i-- > 0;) {
        if (data[i] != '\n')
            continue;
        size_t e = i;
        if (e > 0 && data[e - 1] == '\r')
            --e;
        if (e == 0 || data[e - 1] != '\\')
            return i + 1;
    }
    return 0;
}

// Calls `use` with the file's whole lines, a piece at a time, in a buffer used again for each.
template <class Use>
void ForEachPiece(std::FILE *file, Use &&use)
{
    std::vector<char> buffer(kChunk);
    size_t kept = 0;
    for (;;) {
        // New bytes go after the unfinished tail kept from the previous piece.
        const size_t got = std::fread(buffer.data() + kept, 1, buffer.size() - kept, file);
        const size_t have = kept + got;
        // A zero read means end of file or a read error. Either way, what is held, which may lack
        // a final feed, is handed over whole.
        const bool last = got == 0;
        const size_t cut = last ? have : WholeLines(buffer.data(), have);
        if (cut == 0 && !last) {
            // A line longer than the buffer: make room for it.
            kept = have;
            // The buffer only doubles when it is full. A 3 MiB line in a 1 MiB buffer grows it to
            // 2 MiB and then to 4 MiB before it can be cut.
            if (kept == buffer.size())
                buffer.resize(buffer.size() * 2);
            continue;
        }
        if (cut > 0)
            use(buffer.data(), cut);
        if (last)
            return;
        // The unfinished tail moves to the front, to be completed by the next read.
        std::memmove(buffer.data(), buffer.data() + cut, have - cut);
        kept = have - cut;
    }
}

} // namespace

void CObjReader::ReadFile(std::FILE *file)
{
    // Two passes through one small buffer: the first counts, so that the arrays grow once, and
    // no copy of the whole file is ever made.
    ForEachPiece(file, [this](const char *data, size_t size) { Count(data, size); });
    // The reserves are made between the passes, so the parse pass appends without reallocating.
    ApplyCounts();
    // The second pass must start again from the first byte.
    std::rewind(file);
    ForEachPiece(file, [this](const char *data, size_t size) { Parse(data, size); });
}

void CObjReader::Count(const char *data, size_t size)
{
    size_t &positions = counts_[0], &normals = counts_[1], &texCoords = counts_[2];
    const char *p = data, *end = data + size;
    while (p < end) {
        while (p < end && IsObjBlank(*p))
            ++p;
        // Only the start of each physical line is examined. The counts only size the reserves, so
        // they need not match exactly what Parse appends.
        if (end - p >= 2 && p[0] == 'v') {
            if (IsObjBlank(p[1]))
                ++positions;
            else if (p[1] == 'n')
                ++normals;
            else if (p[1] == 't')
                ++texCoords;
        } else if (end - p >= 2 && p[0] == 'f' && IsObjBlank(p[1])) {
            ++faceLines_;
        }
        const void *feed = std::memchr(p, '\n', size_t(end - p));
        p = feed ? static_cast<const char *>(feed) + 1 : end;
    }
}

void CObjReader::ApplyCounts()
{
    model_.positions.reserve(counts_[0]);
    model_.normals.reserve(counts_[1]);
    model_.texCoords.reserve(counts_[2]);
}

void CObjReader::Read(const char *data, size_t size)
{
    Count(data, size);
    ApplyCounts();
    Parse(data, size);
}

void CObjReader::Parse(const char *data, size_t size)
{
    CObjText text(data, size);
    std::string_view line;
    while (text.NextLine(line)) {
        CObjWords words(line);
        const std::string_view keyword = words.Word();
        // Blank lines and "#" comments are skipped.
        if (keyword.empty() || keyword[0] == '#')
            continue;
        // Any keyword starting with 'v' goes here. The group is opened even when the keyword is
        // none of v, vn or vt.
        if (keyword[0] == 'v')
            VertexLine(keyword, words);
        else if (keyword == "f")
            FaceLine(words);
        else if (keyword == "usemtl")
            MaterialLine(words.Rest());
        else if (keyword == "mtllib")
            while (!words.AtEnd()) {
                // Each word after "mtllib" is one library name. Without a loader, the names are
                // dropped.
                const std::string name(words.Word());
                if (libraries_)
                    libraries_(name);
            }
    }
}

void CObjReader::VertexLine(std::string_view keyword, CObjWords &words)
{
    // A new group's ranges start at the current ends of the model's arrays, which is why groups
    // are contiguous runs.
    if (newGroup_) {
        newGroup_ = false;
        newSubset_ = true;
        OBJ_VB group;
        group.firstPosition = uint32_t(model_.positions.size());
        group.firstNormal = uint32_t(model_.normals.size());
        group.firstTexCoord = uint32_t(model_.texCoords.size());
        model_.groups.push_back(group);
    }
    OBJ_VB &group = model_.groups.back();
    if (keyword == "v") {
        CVector3 p;
        // The && chain stops at the first component that fails to parse; the later ones are not
        // read.
        words.Float(p.x) && words.Float(p.y) && words.Float(p.z);
        model_.positions.push_back(p);
        ++group.positionCount;
    } else if (keyword == "vn") {
        CVector3 n;
        words.Float(n.x) && words.Float(n.y) && words.Float(n.z);
        model_.normals.push_back(n);
        ++group.normalCount;
    } else if (keyword == "vt") {
        CVector2 uv;
        words.Float(uv.x) && words.Float(uv.y);
        model_.texCoords.push_back(uv);
        ++group.texCoordCount;
    }
}

void CObjReader::StartSubset(const std::string &material)
{
    OBJ_Subset subset;
    subset.materialName = material;
    // This is -1 when no vertex line has come yet.
    subset.vertexGroup = int32_t(model_.groups.size()) - 1;
    // Only the first subset reserves space, sized from all face lines in the file, assuming three
    // corners per face.
    if (model_.subsets.empty()) {
        subset.corners.reserve(faceLines_ * 3);
        subset.faces.reserve(faceLines_);
    }
    model_.subsets.push_back(std::move(subset));
}

int32_t CObjReader::Absolute(int32_t number, size_t count)
{
    // With 5 positions read, -1 gives 5, -5 gives 1 and -6 gives 0. Zero and positive numbers pass
    // through unchanged.
    if (number >= 0)
        return number;
    // -1 is the last one read so far; numbers before the first stay out of range.
    const int64_t absolute = int64_t(count) + int64_t(number) + 1;
    return absolute >= 1 ? int32_t(absolute) : 0;
}

void CObjReader::FaceLine(CObjWords &words)
{
    // The next vertex line will open a new group.
    newGroup_ = true;
    // A new subset begins when vertices came since the last face, or when there is none yet. It
    // keeps the material in effect.
    if (newSubset_ || model_.subsets.empty()) {
        newSubset_ = false;
        StartSubset(material_);
    }
    OBJ_Subset &subset = model_.subsets.back();
    OBJ_Face face;
    face.first = uint32_t(subset.corners.size());
    // A reference, so scanning here moves the word cursor itself.
    const char *&p = words.Pos();
    const char *end = words.End();
    for (;;) {
        while (p < end && IsObjBlank(*p))
            ++p;
        if (p >= end)
            break;
        OBJ_Index corner;
        int32_t n = 0;
        // Accepted forms are "7", "7/2", "7//3" and "7/2/3". In "7//3" the texture scan fails at
        // the second slash, so texture keeps kObjNoIndex.
        if (ScanObjInt(p, end, n))
            corner.vertex = Absolute(n, model_.positions.size());
        if (p < end && *p == '/') {
            ++p;
            if (ScanObjInt(p, end, n))
                corner.texture = Absolute(n, model_.texCoords.size());
            if (p < end && *p == '/') {
                ++p;
                if (ScanObjInt(p, end, n))
                    corner.normal = Absolute(n, model_.normals.size());
            }
        }
        // Anything else in the word makes it a corner that names nothing.
        if (p < end && !IsObjBlank(*p)) {
            // A 1-based number is never 0, so this corner names no position.
            corner.vertex = 0;
            while (p < end && !IsObjBlank(*p))
                ++p;
        }
        subset.corners.push_back(corner);
    }
    // A face line with no corners still adds a face, with count 0.
    face.count = uint32_t(subset.corners.size()) - face.first;
    // A quad adds 2 triangles; faces of fewer than three corners add none.
    if (face.count > 2)
        subset.triangleCount += int32_t(face.count - 2);
    subset.faces.push_back(face);
}

void CObjReader::MaterialLine(std::string_view name)
{
    // Selecting a material starts a subset at once. newSubset_ is cleared so the faces that follow
    // join it rather than starting another.
    newGroup_ = true;
    newSubset_ = false;
    material_ = std::string(name);
    StartSubset(material_);
}
