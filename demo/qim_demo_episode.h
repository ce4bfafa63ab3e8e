#pragma once
// CDemoEpisode: the demo's episode "tovrin_demo", which owns the scenes written in code: the slideshow
// scene of the same name and the levels page.

#include "presentation/qim_episode.h"

#include <memory>

class CDemoLevelScene;
class CDemoScene;

class CDemoEpisode : public CEpisode {
public:
    CDemoEpisode();
    ~CDemoEpisode() override;

    CDemoScene *GetScene() const { return scene_.get(); }
    CDemoLevelScene *GetLevelScene() const { return levels_.get(); }

private:
    std::unique_ptr<CDemoScene> scene_;
    std::unique_ptr<CDemoLevelScene> levels_;
};
