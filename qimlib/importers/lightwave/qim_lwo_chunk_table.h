#pragma once
// LwoChunkHandler and ReadLwoChunks: the chunk loop the LWO2 and LWOB readers share, driven by
// each reader's table of the chunks it knows.

#include "importers/lightwave/qim_lwo_chunk.h"

#include <cstddef>
#include <cstdint>

class CLog;

// Writes "Chunk XXXX found" for a chunk a reader knows; `log` may be null.
void LogLwoChunkFound(CLog *log, uint32_t id);

// A chunk a reader knows and the member that reads it; null for chunks that are only logged.
template <class Reader>
struct LwoChunkHandler {
    uint32_t id;
    void (Reader::*read)(CLwoChunkReader &in);
};

// Reads a whole file held in memory, form header included: each known chunk is logged and read
// confined to its size, the first handler of its tag wins; unknown chunks are skipped unlogged.
template <class Reader, size_t N>
void ReadLwoChunks(const uint8_t *data, size_t size, Reader &reader, const LwoChunkHandler<Reader> (&table)[N],
                   CLog *log)
{
    constexpr size_t kFormHeader = 12;
    constexpr size_t kChunkHeader = 8;
    CLwoChunkReader in(data, size);
    in.Skip(kFormHeader);
    while (in.Has(kChunkHeader)) {
        const uint32_t id = in.ReadId();
        const uint32_t chunkSize = in.ReadU4();
        CLwoChunkScope chunk(in, chunkSize);
        for (const LwoChunkHandler<Reader> &handler : table) {
            if (handler.id != id)
                continue;
            LogLwoChunkFound(log, id);
            if (handler.read)
                (reader.*handler.read)(in);
            break;
        }
    }
}
