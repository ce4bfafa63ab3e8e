#pragma once
// CDemoEpisode: the demo's episode "tovrin_demo", which owns the slideshow scene of the same name.

#include "presentation/qim_episode.h"

#include <memory>

class CDemoScene;

class CDemoEpisode : public CEpisode {
public:
    CDemoEpisode();
    ~CDemoEpisode() override;

    CDemoScene *GetScene() const { return scene_.get(); }

private:
    std::unique_ptr<CDemoScene> scene_;
};
