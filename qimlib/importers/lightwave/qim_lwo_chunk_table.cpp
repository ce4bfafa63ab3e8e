/*
 * Logging for chunks the shared loop recognises; nothing is written without a log.
 */
#include "importers/lightwave/qim_lwo_chunk_table.h"

#include "foundation/qim_log.h"

void LogLwoChunkFound(CLog *log, uint32_t id)
{
    if (log)
        log->WriteLine("Chunk %s found", LwoIdText(id).GetBuffer());
}
