/*
 * Wraps a native window that is created at construction. CWindow caches the title, size, aspect
 * and style, and each action is forwarded only when the native handle exists. OpenMainWindow picks
 * the style and position from the full-screen flag and returns null on failure. CloseMainWindow
 * destroys the window through its owning pointer.
 */
#include "frame/qim_window.h"

#include "foundation/qim_log.h"

using namespace qim::platform;

CWindow::CWindow(const std::string &title, const std::string &className, int x, int y, int width, int height,
                 uint32_t style, WindowProcedure procedure)
    : style_(style), width_(width), height_(height), aspect_(height != 0 ? float(width) / float(height) : 0.0f),
      title_(title), className_(className), procedure_(procedure)
{
    WindowDesc desc;
    desc.title = title;
    desc.x = x;
    desc.y = y;
    desc.width = width;
    desc.height = height;
    desc.style = style;
    handle_ = CNativeWindow::Create(desc, procedure);
    // A failed creation leaves handle_ null, which every method below checks.
    created_ = handle_ != nullptr;
}

// The window goes with its object: nothing of it outlives the program's own teardown.
CWindow::~CWindow() = default;

void CWindow::SetTitle(const std::string &text)
{
    // The title is kept even when there is no native window.
    title_ = text;
    if (handle_)
        handle_->SetTitle(text);
}

void CWindow::Show(ShowCommand command)
{
    if (handle_)
        handle_->Show(command);
}

void CWindow::Update()
{
    if (handle_)
        handle_->Update();
}

void CWindow::SetCapture()
{
    if (handle_)
        handle_->SetCapture();
}

void CWindow::ReleaseCapture()
{
    if (handle_)
        handle_->ReleaseCapture();
}

std::unique_ptr<CWindow> OpenMainWindow(const std::string &applicationName, int width, int height, bool fullScreen,
                                        WindowProcedure procedure, CLog *log)
{
    int x = 0, y = 0;
    uint32_t style = ws::kPopup | ws::kVisible | ws::kSysMenu;
    if (!fullScreen) {
        style = ws::kCaption | ws::kSysMenu | ws::kMinimizeBox | ws::kSizeBox;
        int screenWidth = 0, screenHeight = 0;
        GetDesktopSize(screenWidth, screenHeight);
        // Centres the window on the desktop. On a 1920x1080 desktop an 800x600 window is placed at
        // 560, 240.
        x = screenWidth / 2 - width / 2;
        y = screenHeight / 2 - height / 2;
    }
    auto window = std::make_unique<CWindow>(applicationName, applicationName, x, y, width, height, style, procedure);
    if (!window->IsCreated())
        return nullptr;
    if (log)
        log->WriteLine("Window opened.");
    return window;
}

void CloseMainWindow(std::unique_ptr<CWindow> &window, CLog *log)
{
    if (!window)
        return;
    // Resetting the pointer destroys the native window together with the object.
    window.reset();
    if (log)
        log->WriteLine("Window closed.");
}
