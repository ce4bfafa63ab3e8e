#pragma once
// CWindow: the program's top-level window with its title, size, style and window procedure.

#include "platform/window/qim_window_sdl.h"

#include <memory>
#include <string>

class CLog;

class CWindow {
public:
    // Creates the window at once: (x, y) and width x height are its position and size.
    CWindow(const std::string &title, const std::string &className, int x, int y, int width, int height,
            uint32_t style, qim::platform::WindowProcedure procedure);
    virtual ~CWindow();
    CWindow(const CWindow &) = delete;
    CWindow &operator=(const CWindow &) = delete;

    bool IsCreated() const { return created_; }
    qim::platform::CNativeWindow *GetHandle() const { return handle_.get(); }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    float GetAspect() const { return aspect_; }
    uint32_t GetStyle() const { return style_; }
    qim::platform::WindowProcedure GetProcedure() const { return procedure_; }
    const std::string &GetTitle() const { return title_; }
    const std::string &GetClassName() const { return className_; }

    void SetTitle(const std::string &text);
    void Show(qim::platform::ShowCommand command);
    void Update();
    void SetCapture();
    void ReleaseCapture();

private:
    bool created_ = false;
    uint32_t style_;
    int width_;
    int height_;
    float aspect_;
    std::string title_;
    std::string className_;
    qim::platform::WindowProcedure procedure_;
    std::unique_ptr<qim::platform::CNativeWindow> handle_;
};

// The main window named after the application: a full-screen pop-up at 0,0, or a captioned window
// centred on the desktop (shown later). Null when it could not be created; "Window opened." otherwise.
std::unique_ptr<CWindow> OpenMainWindow(const std::string &applicationName, int width, int height, bool fullScreen,
                                        qim::platform::WindowProcedure procedure, CLog *log);
// Deletes the window and writes "Window closed.".
void CloseMainWindow(std::unique_ptr<CWindow> &window, CLog *log);
