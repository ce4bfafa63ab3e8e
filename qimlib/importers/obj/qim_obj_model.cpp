/*
 * Looks up materials by name and writes a readable summary of a loaded model to a log.
 * FindMaterial is a linear search, and Dump walks the materials, subsets and groups in their
 * stored order, numbering each from zero.
 */
#include "importers/obj/qim_obj_model.h"

#include "foundation/qim_log.h"

const OBJ_Material *OBJ_Model::FindMaterial(const std::string &name) const
{
    // Duplicate names can occur, since each "newmtl" line appends a material; the earliest one
    // wins.
    for (const OBJ_Material &material : materials)
        if (material.name == name)
            return &material;
    return nullptr;
}

void OBJ_Model::Dump(CLog &log, const std::string &path) const
{
    // Counts come first, with the groups logged as "Vbuffers"; each count is cast to int for the
    // %d format.
    log.WriteLine("File         = %s", path.c_str());
    log.WriteLine("Materials no = %d", int(materials.size()));
    log.WriteLine("Subsets no   = %d", int(subsets.size()));
    log.WriteLine("Vbuffers no  = %d", int(groups.size()));
    log.NewLines(1);
    int n = 0;
    for (const OBJ_Material &m : materials) {
        log.WriteLine("Material %d", n++);
        log.WriteLine("filename  = %s", m.fileName.c_str());
        log.WriteLine("name      = %s", m.name.c_str());
        log.WriteLine("ambient   = %f, %f, %f", double(m.ambient[0]), double(m.ambient[1]), double(m.ambient[2]));
        log.WriteLine("diffuse   = %f, %f, %f", double(m.diffuse[0]), double(m.diffuse[1]), double(m.diffuse[2]));
        log.WriteLine("specular  = %f, %f, %f", double(m.specular[0]), double(m.specular[1]), double(m.specular[2]));
        log.WriteLine("glossines = %f", double(m.glossiness));
        log.WriteLine("transparency = %f", double(m.transparency));
        log.WriteLine("illumination = %d", m.illumination);
        log.WriteLine("map_kd       = %s", m.diffuseMap.c_str());
        log.NewLines(1);
    }
    n = 0;
    for (const OBJ_Subset &s : subsets) {
        log.WriteLine("Subset %d", n++);
        log.WriteLine("Material name = %s", s.materialName.c_str());
        log.WriteLine("Faces no      = %d", int(s.faces.size()));
        log.NewLines(1);
    }
    n = 0;
    // Only the per-group counts are logged, not where each group's ranges start in the model's
    // arrays.
    for (const OBJ_VB &g : groups) {
        log.WriteLine("VBuffer %d", n++);
        log.WriteLine("vertices no = %d", int(g.positionCount));
        log.WriteLine("normals no  = %d", int(g.normalCount));
        log.WriteLine("UV no       = %d", int(g.texCoordCount));
    }
}
