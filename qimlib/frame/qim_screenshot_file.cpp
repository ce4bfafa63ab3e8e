#include "frame/qim_screenshot_file.h"

#include "platform/gpu/qim_device.h"
#include "platform/system/qim_clock.h"

#include <cstdio>
#include <cstdlib>

using namespace qim::platform;

CScreenshotFile::CScreenshotFile()
{
    if (const char *path = std::getenv("QIM_SCREENSHOT"); path && *path)
        path_ = path;
}

CScreenshotFile::~CScreenshotFile() { Flush(); }

void CScreenshotFile::BeforePresent(CDisplayDevice &device)
{
    if (path_.empty() || !Succeeded(device.ReadBackBuffer(lastFrame_)))
        return;
    lastFrameSaved_ = false;
    const uint32_t now = TimeMs();
    // Written a few times a second at most, so a run that is stopped from outside leaves a recent frame.
    if (!savedOnce_ || now - lastSaveMs_ >= 250)
        Save();
}

void CScreenshotFile::Flush()
{
    if (!path_.empty() && !lastFrame_.Empty() && !lastFrameSaved_)
        Save();
}

void CScreenshotFile::Save()
{
    // Through a temporary file, so a reader never sees half a picture.
    const std::string temporary = path_ + ".part";
    if (WritePng(temporary, lastFrame_) && std::rename(temporary.c_str(), path_.c_str()) == 0) {
        lastFrameSaved_ = true;
        savedOnce_ = true;
        lastSaveMs_ = TimeMs();
    }
}
