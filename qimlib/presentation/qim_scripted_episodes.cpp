/*
 * Creates and owns plain episodes for description-listed names that no registered episode has, so
 * ReadApplicationDescription can later give them their files.
 */
#include "presentation/qim_scripted_episodes.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_script.h"
#include "platform/files/qim_fs.h"
#include "presentation/qim_application.h"
#include "presentation/qim_episode.h"

CScriptedEpisodes::CScriptedEpisodes() = default;

CScriptedEpisodes::~CScriptedEpisodes()
{
    while (!episodes_.empty())
        episodes_.pop_back();
}

void CScriptedEpisodes::CreateMissing(const std::string &path)
{
    // The loader's message for a missing file comes once, when the engine reads the description.
    if (!qim::platform::FileExists(path))
        return;
    std::unique_ptr<CEntityList> list(LoadScriptFile(path.c_str()));
    const CEntity *application = list->GetEntity("application", 0);
    if (!application)
        return;
    for (int i = 0; i < application->GetChildrenCount(); ++i) {
        const CEntity *child = application->GetChildEntity(i);
        // The registry is checked for each child, and each new episode registers itself when
        // built. So a name listed twice creates only one episode.
        if (child && child->Category() == "episode" && !FindEpisode(child->Name()))
            episodes_.push_back(std::make_unique<CEpisode>(child->Name().GetBuffer()));
    }
}
