/*
 * Implements the shared test helpers: a uniquely named scratch directory that is removed with all
 * its contents, raw whole-file reads and writes, and a read through the engine's own file layer.
 * It also provides an application state rooted in the scratch directory and a capture of message
 * boxes. ScratchApplication resets the global application both before it sets the base and
 * resource directories and when it is destroyed, so tests do not see each other's state.
 */
#include "test_support.h"

#include "foundation/qim_path.h"
#include "foundation/qim_resourcedirs.h"
#include "platform/files/qim_fs.h"
#include "platform/system/qim_message_sink.h"
#include "presentation/qim_application.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qimtest.XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in the buffer itself, so on success the buffer holds the new
    // directory's name; on failure the root falls back to /tmp.
    root_ = ::mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
}

TempDir::~TempDir()
{
    // Errors from the removal go into the error code and are dropped, so the destructor does not
    // throw.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadThroughFileLayer(const std::string &path)
{
    // OpenFile resolves engine-style paths; reading with fgetc until EOF keeps every byte, zero
    // bytes included, in the returned string.
    qim::platform::FilePtr file = qim::platform::OpenFile(path, "rb");
    if (!file)
        return "<none>";
    std::string out;
    int ch;
    while ((ch = std::fgetc(file.get())) != EOF)
        out += static_cast<char>(ch);
    return out;
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    // Parent directories are created first, so a nested path such as scripts/name can be written
    // into an empty scratch directory.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

ScratchApplication::ScratchApplication()
{
    ResetApplication();
    CApplication &app = GetApplication();
    // The trailing slash marks the base as a directory, and the resource directories are built
    // from its full path.
    app.baseDirectory = std::make_unique<CPath>(dir_.Root() + "/");
    app.resourceDirs = std::make_unique<CResourceDirs>(CString(app.baseDirectory->GetFullPath()));
}

ScratchApplication::~ScratchApplication() { ResetApplication(); }

void ScratchApplication::WriteScript(const std::string &name, const std::string &text) const
{
    WriteFile(dir_.Path("scripts/" + name), text);
    // The path cache is cleared after the write so that a path lookup cached earlier cannot hide
    // the new file.
    qim::platform::ClearPathCache();
}

MessageCapture::MessageCapture()
{
    // The callback captures this, so it must not outlive the object; the destructor installs an
    // empty callback to end the capture.
    qim::platform::SetMessageCapture([this](const char *text) { messages.emplace_back(text); });
}

MessageCapture::~MessageCapture() { qim::platform::SetMessageCapture({}); }
