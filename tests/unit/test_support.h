#pragma once
// Helpers shared by the unit tests: a scratch directory and whole-file reads and writes.

#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &Root() const { return root_; }
    // Path of `relative` inside the directory (slashes).
    std::string Path(const std::string &relative) const { return root_ + "/" + relative; }

private:
    std::string root_;
};

std::string ReadFile(const std::string &path);
// The file as the engine's file layer reads it (engine paths, archives); "<none>" when it does not open.
std::string ReadThroughFileLayer(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);

// A fresh application state for one test, with its resource directories in a scratch directory;
// the state is reset again when the test ends.
class ScratchApplication {
public:
    ScratchApplication();
    ~ScratchApplication();
    ScratchApplication(const ScratchApplication &) = delete;
    ScratchApplication &operator=(const ScratchApplication &) = delete;

    const TempDir &Dir() const { return dir_; }
    // Writes a file into the scripts directory.
    void WriteScript(const std::string &name, const std::string &text) const;

private:
    TempDir dir_;
};

// Collects the message boxes shown while it lives instead of printing them.
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;
    std::vector<std::string> messages;
};
