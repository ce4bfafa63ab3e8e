#pragma once
// CObjReader: the lines of a Wavefront OBJ file, held in memory, read into an OBJ_Model.

#include "importers/obj/qim_obj_model.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

class CObjWords;

class CObjReader {
public:
    // Called with each material library a "mtllib" line names.
    using LibraryLoader = std::function<void(const std::string &name)>;

    CObjReader(OBJ_Model &model, LibraryLoader libraries) : model_(model), libraries_(std::move(libraries)) {}
    CObjReader(const CObjReader &) = delete;
    CObjReader &operator=(const CObjReader &) = delete;

    // Text held in memory.
    void Read(const char *data, size_t size);
    // An open file from its start, read a piece at a time; the same lines as Read of its bytes.
    void ReadFile(std::FILE *file);

private:
    // Counts the vertex lines and face lines, for the arrays to be reserved once.
    void Count(const char *data, size_t size);
    void ApplyCounts();
    void Parse(const char *data, size_t size);
    void VertexLine(std::string_view keyword, CObjWords &words);
    void FaceLine(CObjWords &words);
    void MaterialLine(std::string_view name);
    void StartSubset(const std::string &material);
    // A corner's number made absolute; a relative one counts back from `count`.
    static int32_t Absolute(int32_t number, size_t count);

    OBJ_Model &model_;
    LibraryLoader libraries_;
    // A vertex line after faces or a material selection begins a new group; faces after a new
    // group begin a new subset.
    bool newGroup_ = true;
    bool newSubset_ = true;
    // The material in effect, which a subset begun by faces keeps.
    std::string material_;
    // Positions, normals and texture coordinates counted.
    size_t counts_[3] = {0, 0, 0};
    size_t faceLines_ = 0;
};
