#pragma once
// Entity scripts: the parser and the writer of the text format behind every presentation file.

#include "foundation/qim_entity.h"
#include "foundation/qim_script_stream.h"

#include <string>
#include <vector>

// Reads every entity of the file. Never null: a file that cannot be opened gives an empty list
// after the message "Can't load file: <path>". Problems in the text are reported in one message.
CEntityList *LoadScriptFile(const char *path);
// As above, but every problem (and a file that cannot be read) goes into `diagnostics` with its
// line, as does the line of every property, and no message is shown.
CEntityList *LoadScriptFile(const char *path, CScriptDiagnostics *diagnostics);
inline CEntityList *LoadScriptFile(const CString &path) { return LoadScriptFile(path.GetBuffer()); }

// Writes the entities back in the script syntax; false when the file cannot be written.
bool SaveScriptFile(const CEntityList &list, const char *path);
inline bool SaveScriptFile(const CEntityList &list, const CString &path) { return SaveScriptFile(list, path.GetBuffer()); }

// Reads one entity, or null when the stream ends or a "}" comes before any header. A given first
// line (already cleaned) is used as the header instead of reading one; then exactly that entity is
// read and a rejected one gives null. Without it, rejected entities are skipped.
CEntity *ParseEntity(CScriptStream &stream, const char *firstLine = nullptr);
