#include "qim_demo_episode.h"

#include "qim_demo_scene.h"

CDemoEpisode::CDemoEpisode() : CEpisode("tovrin_demo"), scene_(std::make_unique<CDemoScene>())
{
    scene_->SetName("tovrin_demo");
}

CDemoEpisode::~CDemoEpisode() { scene_.reset(); }
