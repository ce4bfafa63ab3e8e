#pragma once
// CScreenshotFile: the frame presented last, kept in a PNG file named by QIM_SCREENSHOT for tools
// that watch a run from outside: refreshed a few times a second and when the device closes.

#include "platform/image/qim_image.h"

#include <string>

namespace qim::platform {
class CDisplayDevice;
}

class CScreenshotFile {
public:
    // Reads QIM_SCREENSHOT; without it nothing is captured.
    CScreenshotFile();
    ~CScreenshotFile();
    CScreenshotFile(const CScreenshotFile &) = delete;
    CScreenshotFile &operator=(const CScreenshotFile &) = delete;

    // Reads the back buffer about to be presented; saves it unless a save was made in the last 250 ms.
    void BeforePresent(qim::platform::CDisplayDevice &device);
    // Saves the frame read last if it is not in the file yet (the device is closing).
    void Flush();

private:
    void Save();

    std::string path_;
    qim::platform::CImage lastFrame_;
    bool lastFrameSaved_ = false;
    uint32_t lastSaveMs_ = 0;
    bool savedOnce_ = false;
};
