#pragma once
// ReadMtl: the lines of a Wavefront material library read into an OBJ_Model's materials.

#include "importers/obj/qim_obj_model.h"

#include <cstddef>
#include <string>

// Keywords are compared case-sensitively; those before the first "newmtl" have no material and
// are passed over. `path` names the library in the materials it defines.
void ReadMtl(OBJ_Model &model, const char *data, size_t size, const std::string &path);
