#pragma once
// What the LightWave scene tests share: reading a scene file or text with its log and messages.

#include "foundation/qim_log.h"
#include "importers/lightwave/qim_lws.h"
#include "importers/lightwave/qim_lws_scene.h"
#include "test_support.h"

#include <memory>
#include <string>
#include <vector>

inline const std::string kLwsData = std::string(QIM_TEST_DATA) + "/lw/";

struct LoadedLws {
    std::unique_ptr<CLwsScene> scene;
    std::string log;
    std::vector<std::string> messages;
};

// Reads the scene file at `path` as the engine does, named `name`, keeping its log and the messages shown.
inline LoadedLws LoadLwsPath(const std::string &path, const std::string &name = "scene.lws")
{
    TempDir dir;
    LoadedLws loaded;
    MessageCapture capture;
    {
        CLog log(dir.Path("scene.log").c_str());
        loaded.scene = ReadLwsScene(CString(path), CString(name), &log);
    }
    loaded.log = ReadFile(dir.Path("scene.log"));
    loaded.messages = capture.messages;
    return loaded;
}

inline LoadedLws LoadLwsText(const std::string &text)
{
    TempDir dir;
    WriteFile(dir.Path("scene.lws"), text);
    return LoadLwsPath(dir.Path("scene.lws"));
}

// Whether `log` holds `line` as a whole line.
inline bool HasLogLine(const std::string &log, const std::string &line)
{
    return ("\n" + log).find("\n" + line + "\n") != std::string::npos;
}
