#pragma once
// CLwoEnvelope and CLwoClip: the animation curves and image references of a LightWave object.

#include "foundation/qim_string.h"

#include <cstdint>
#include <memory>
#include <vector>

class CLwoKey {
public:
    float time = 0;
    float value = 0;
    uint8_t spanType = 0; // the engine's span numbering (TCB 0 ... 2D Bezier 5)
    std::vector<float> parameters;
};

class CLwoEnvelope {
public:
    uint32_t index = 0;
    uint8_t type[2] = {255, 255};
    int16_t preBehaviour = -1;
    int16_t postBehaviour = -1;
    CString name;
    std::vector<std::unique_ptr<CLwoKey>> keys;
};

class CLwoClip {
public:
    enum Kind : uint8_t { kStill = 0, kReference = 3, kSequence = 4 };

    uint32_t index = 0;
    uint8_t kind = kStill;
    CString fileName; // still images only
    float startTime = 0;
    float duration = 0;
    float frameRate = 0;
    float contrast = 0;
    uint32_t contrastEnvelope = 0;
};
