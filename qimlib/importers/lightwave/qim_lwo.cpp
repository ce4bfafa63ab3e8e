/*
 * Recognises LightWave object files from their first 12 bytes: a FORM id at byte 0 and the form
 * type at byte 8. ReadLwoObject checks the file with IsLWO, reads it whole and passes the bytes to
 * ReadLwoData, which picks the LWO2 or LWOB reader. A file that cannot be opened, an unknown form
 * and each part a reader left out are reported through ShowMessage, and the object is returned in
 * every case.
 */
#include "importers/lightwave/qim_lwo.h"

#include "foundation/qim_log.h"
#include "foundation/qim_message.h"
#include "importers/lightwave/qim_lwo2_reader.h"
#include "importers/lightwave/qim_lwo_chunk.h"
#include "importers/lightwave/qim_lwob_reader.h"
#include "platform/files/qim_fs.h"

#include <cstring>
#include <vector>

namespace {

// Reads four bytes as a big-endian 32-bit id.
uint32_t IdAt(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

} // namespace

int LwoKindOf(const uint8_t *data, size_t size)
{
    // Bytes 4 to 7 hold the form size and are not checked.
    if (size < 12 || IdAt(data) != LwoId("FORM"))
        return kLwoUnknown;
    switch (IdAt(data + 8)) {
    case LwoId("LWO2"):
        return kLwoLWO2;
    case LwoId("LWOB"):
        return kLwoLWOB;
    default:
        return kLwoUnknown;
    }
}

int IsLWO(const CString &path, CLog *log)
{
    qim::platform::FilePtr file = qim::platform::OpenFile(path.Str(), "rb");
    if (!file) {
        if (log)
            log->WriteLine("IsLWO: Can't open %s file.", path.GetBuffer());
        return kLwoCannotOpen;
    }
    uint8_t header[12] = {};
    const size_t got = std::fread(header, 1, sizeof header, file.get());
    // A file of 4 to 11 bytes that starts with FORM passes this test but is then judged unknown by
    // LwoKindOf, which needs 12 bytes.
    if (got < 4 || IdAt(header) != LwoId("FORM")) {
        if (log)
            log->WriteLine("IsLWO: File %s is not Lightwave object.", path.GetBuffer());
        return kLwoUnknown;
    }
    const int kind = LwoKindOf(header, got);
    if (log) {
        if (kind == kLwoLWO2)
            log->WriteLine("IsLWO: File %s is LWO2.", path.GetBuffer());
        else if (kind == kLwoLWOB)
            log->WriteLine("IsLWO: File %s is LWOB!\n", path.GetBuffer());
        else
            log->WriteLine("IsLWO: File %s is not Lightwave object or has not supported version.", path.GetBuffer());
    }
    return kind;
}

qim::platform::ReadResult ReadLwoData(CLwoObject &object, const uint8_t *data, size_t size, CLog *log)
{
    switch (LwoKindOf(data, size)) {
    case kLwoLWO2:
        return CLwo2Reader(object, log).Read(data, size);
    case kLwoLWOB:
        // The LWOB reader reports nothing back, so its read always counts as a success.
        CLwobReader(object, log).Read(data, size);
        return {};
    default:
        return qim::platform::ReadResult::Failure("not a LightWave object");
    }
}

std::unique_ptr<CLwoObject> ReadLwoObject(const CString &path, CLog *log)
{
    // The object is made first so that every outcome, including failure, returns one.
    auto object = std::make_unique<CLwoObject>(path);
    switch (IsLWO(path, log)) {
    case kLwoCannotOpen:
        ShowMessage("Can't load file: %s", path.GetBuffer());
        break;
    case kLwoUnknown:
        ShowMessage("%s is not Lightwave object!", path.GetBuffer());
        break;
    default: {
        // Read, not mapped: a mapped file cut short by another program while it is read would
        // end this one.
        qim::platform::FileContents bytes;
        if (qim::platform::ReadWholeFile(path.Str(), bytes)) {
            const qim::platform::ReadResult read =
                ReadLwoData(*object, reinterpret_cast<const uint8_t *>(bytes.data.get()), bytes.size, log);
            // Only notes are shown; a failed whole-file read shows nothing and leaves the object
            // empty.
            for (const std::string &note : read.WhatWasLeftOut())
                ShowMessage("%s", note.c_str());
        }
        break;
    }
    }
    return object;
}
