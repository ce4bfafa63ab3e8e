#pragma once
// Readers of the LWO2 SURF, CLIP and ENVL chunks, each confined to its chunk.

#include <memory>

class CLog;
class CLwoChunkReader;
class CLwoBlock;
class CLwoClip;
class CLwoEnvelope;
class CLwoSurface;

// Each reads from the reader's position to the end of the part it was narrowed to.
std::unique_ptr<CLwoSurface> ReadLwo2Surface(CLwoChunkReader &in, CLog *log);
std::unique_ptr<CLwoBlock> ReadLwo2Block(CLwoChunkReader &in, CLog *log);
std::unique_ptr<CLwoClip> ReadLwo2Clip(CLwoChunkReader &in);
std::unique_ptr<CLwoEnvelope> ReadLwo2Envelope(CLwoChunkReader &in);
