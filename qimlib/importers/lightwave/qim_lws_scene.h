#pragma once
// CLwsScene: the intermediate model a LightWave scene file is read into.

#include "foundation/qim_string.h"
#include "importers/lightwave/qim_lws_items.h"

#include <cstdint>
#include <memory>
#include <vector>

class CLog;

class CLwsScene {
public:
    explicit CLwsScene(const CString &path = CString()) : path(path) {}
    CLwsScene(const CLwsScene &) = delete;
    CLwsScene &operator=(const CLwsScene &) = delete;

    // Sections "Global", "Cameras", "Lights" and "Meshes"; null objects are not written.
    void Dump(CLog *log) const;

    CString path; // the resolved scene file: mesh files are also looked for in its directory
    std::vector<std::unique_ptr<CLwsMesh>> meshes;
    std::vector<std::unique_ptr<CLwsCamera>> cameras;
    std::vector<std::unique_ptr<CLwsLight>> lights;
    std::vector<std::unique_ptr<CLwsNull>> nulls;
    uint8_t format = 0; // the version whose reader ran (1 to 5)
    float firstFrame = 0, lastFrame = 0, frameStep = 0;
    float previewFirstFrame = 0, previewLastFrame = 0, previewFrameStep = 0;
    float framesPerSecond = 0;
    float ambientRed = 1, ambientGreen = 1, ambientBlue = 1;
    float ambientIntensity = 1;
};
