/*
 * Episodes register themselves when built and unregister when destroyed. Start reads the episode
 * file only when an import is set. LoadEpisodeFile reuses or creates one scene per "scene" child,
 * gives each its file, then picks the starting scene. ReadApplicationDescription works one level
 * up: it gives files to registered episodes, picks the starting episode, and fills the
 * application's name, music, audio rate and frame settings.
 */
#include "presentation/qim_episode.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_script.h"
#include "presentation/qim_application.h"
#include "presentation/qim_appscene.h"

CEpisode::CEpisode() { RegisterEpisode(this); }

CEpisode::CEpisode(const char *name) : CNamed(name) { RegisterEpisode(this); }

CEpisode::~CEpisode()
{
    UnregisterEpisode(this);
    // Later scenes first, so the registry empties from its end.
    while (!createdScenes_.empty())
        createdScenes_.pop_back();
}

void CEpisode::Start()
{
    // An episode with no file keeps only the scenes code made, and nothing is read.
    if (!import_.IsEmpty())
        LoadEpisodeFile();
}

void CEpisode::LoadEpisodeFile()
{
    std::unique_ptr<CEntityList> list(LoadScriptFile(GetScriptPath(import_)));
    // Only the first "episode" entity counts; a file without one changes nothing, not even the
    // current scene.
    const CEntity *episode = list->GetEntity("episode", 0);
    if (!episode)
        return;
    for (int i = 0; i < episode->GetChildrenCount(); ++i) {
        const CEntity *child = episode->GetChildEntity(i);
        if (!child || child->Category() != "scene")
            continue;
        // A scene already registered under this name is reused. Only a missing one is created, and
        // the episode owns it until its destructor.
        CAppScene *scene = FindScene(child->Name());
        if (!scene) {
            createdScenes_.push_back(std::make_unique<CAppScene>(this, child->Name().GetBuffer()));
            scene = createdScenes_.back().get();
        }
        // A child without a file leaves the scene's import as it was (a scene written in code
        // may need none).
        if (child->PropertyExists("import"))
            scene->SetImport(child->GetPropertyValueAsString("import"));
    }
    // This runs after every child is handled, so the starting scene may be one this loop just
    // created.
    if (episode->PropertyExists("scenestart"))
        SetCurrentScene(episode->GetPropertyValueAsString("scenestart"));
}

void ReadApplicationDescription(const CString &file, int &width, int &height, int &format)
{
    CApplication &app = GetApplication();
    std::unique_ptr<CEntityList> list(LoadScriptFile(GetScriptPath(file)));
    const CEntity *application = list->GetEntity("application", 0);
    // With no "application" entity, only the name falls back; width, height and format keep the
    // caller's values.
    if (!application) {
        app.applicationName = "Application";
        return;
    }
    for (int i = 0; i < application->GetChildrenCount(); ++i) {
        const CEntity *child = application->GetChildEntity(i);
        if (!child || child->Category() != "episode")
            continue;
        CEpisode *episode = FindEpisode(child->Name());
        // Names with no registered episode are skipped, because this function attaches files but
        // never creates episodes.
        if (episode && child->PropertyExists("import"))
            episode->SetImport(child->GetPropertyValueAsString("import"));
    }
    if (application->PropertyExists("episodestart"))
        SetCurrentEpisode(application->GetPropertyValueAsString("episodestart"));
    if (const CEntity *music = application->GetEntity("music", 0)) {
        app.musicFile = music->GetPropertyValueAsString("filename");
        app.musicType = music->GetPropertyValueAsString("type");
    }
    if (application->PropertyExists("audio_rate"))
        app.audioRate = application->GetPropertyValueAsInt("audio_rate");
    app.applicationName = application->PropertyExists("name") ? application->GetPropertyValueAsString("name") : CString("Application");
    if (application->PropertyExists("height"))
        height = application->GetPropertyValueAsInt("height");
    if (application->PropertyExists("width"))
        width = application->GetPropertyValueAsInt("width");
    if (application->PropertyExists("format"))
        format = application->GetPropertyValueAsInt("format");
}
