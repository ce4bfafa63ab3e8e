#pragma once
// LightWave scene files: recognising them and reading them into the intermediate model.

#include "foundation/qim_string.h"
#include "importers/lightwave/qim_lws_scene.h"
#include "platform/system/qim_read_result.h"

#include <cstdio>
#include <memory>

class CLog;

// -1 the file cannot be opened, 0 not a LightWave scene (also when the version line names no
// positive version), otherwise the version its second line names.
int IsLWS(const CString &path, CLog *log);
// The same test on an open stream, read from its start; the stream is left at its start.
int LwsVersionOf(std::FILE *file);

// The reading stage of loading a scene: a new model of the file at `path` (already resolved).
// Versions other than 1 to 5, unreadable files and files of another kind are shown to the user
// and give an empty model. `name` is the file name as the script wrote it, for the message.
// With a log the model is dumped into it after reading.
std::unique_ptr<CLwsScene> ReadLwsScene(const CString &path, const CString &name, CLog *log);

// Versions 1 to 5.
bool IsReadableLwsVersion(int version);

// Runs the reader of `version` (1 to 5) over an open stream; other versions read nothing and fail.
qim::platform::ReadResult ReadLwsStream(CLwsScene &scene, std::FILE *file, int version, CLog *log);
