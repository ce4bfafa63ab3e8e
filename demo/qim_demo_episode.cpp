#include "qim_demo_episode.h"

#include "qim_demo_level_scene.h"
#include "qim_demo_scene.h"

CDemoEpisode::CDemoEpisode() : CEpisode("tovrin_demo"), scene_(std::make_unique<CDemoScene>())
{
    scene_->SetName("tovrin_demo");
    // After the slideshow scene, which stays the first and so the current one.
    levels_ = std::make_unique<CDemoLevelScene>();
}

CDemoEpisode::~CDemoEpisode()
{
    levels_.reset();
    scene_.reset();
}
