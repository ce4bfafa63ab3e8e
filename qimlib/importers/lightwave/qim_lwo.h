#pragma once
// LightWave object files: recognising them and reading them into the intermediate model.

#include "foundation/qim_string.h"
#include "importers/lightwave/qim_lwo_model.h"
#include "platform/system/qim_read_result.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CLog;

enum LwoKind : int { kLwoCannotOpen = -1, kLwoUnknown = 0, kLwoLWOB = 1, kLwoLWO2 = 2 };

// -1 the file cannot be opened, 0 not a LightWave object (or an unsupported form), 1 LWOB, 2 LWO2.
int IsLWO(const CString &path, CLog *log);
// The same test on the first bytes of a file.
int LwoKindOf(const uint8_t *data, size_t size);

// The reading stage of loading an object: a new model holding whatever `path` yields. A file that
// cannot be opened or is no LightWave object is shown to the user and gives an empty model.
// `log` may be null; it receives the detection line and the chunk lines.
std::unique_ptr<CLwoObject> ReadLwoObject(const CString &path, CLog *log);

// Reads a file's bytes into `object` with the reader its form type asks for; other bytes add
// nothing and fail. The caller shows what the reader left out.
qim::platform::ReadResult ReadLwoData(CLwoObject &object, const uint8_t *data, size_t size, CLog *log);
