/*
 * Builds a slideshow from an entity: the image names in order, optional preloaded surfaces, and
 * the next and previous buttons, found by name in the world's buttons manager. OnButton then steps
 * the current index, wrapping around, and makes that image the world's background.
 */
#include "objects2d/qim_slideshow.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_resourcedirs.h"
#include "frame/qim_surface_image.h"
#include "objects2d/qim_button.h"
#include "objects2d/qim_buttonsmanager.h"
#include "objects2d/qim_world2d.h"

CSlideshow::CSlideshow(CWorld2D *world, const CEntity &entity) : world_(world)
{
    if (entity.PropertyExists("preload"))
        preload_ = entity.GetPropertyValueAsBool("preload") ? 1 : 0;
    if (const CEntity *images = entity.GetEntity("images", 0)) {
        for (int i = 0; i < images->GetPropertiesCount(); ++i) {
            const CString name = images->GetPropertyValue(i);
            images_.Add(name);
            // The preloaded images are owned here and freed in the destructor; OnButton passes
            // names to the world, not these surfaces.
            if (preload_ && world_)
                preloaded_.Add(new CSurfaceImage(world_, world_->ResolvePath(name.Str(), kResImage, true)));
        }
    }
    CButtonsManager *buttons = world_ ? world_->GetButtonsManager() : nullptr;
    // A name that is not found leaves the button null, and since OnButton rejects a null button,
    // that direction then never matches.
    if (buttons && entity.PropertyExists("but_next"))
        nextButton_ = buttons->FindByName(entity.GetPropertyValueAsString("but_next"));
    if (buttons && entity.PropertyExists("but_prev"))
        prevButton_ = buttons->FindByName(entity.GetPropertyValueAsString("but_prev"));
}

CSlideshow::~CSlideshow() { preloaded_.DeleteAll(); }

void CSlideshow::OnButton(CButtonBase *button)
{
    const int count = images_.GetCount();
    if (count == 0 || !button)
        return;
    // With 3 images, next from 2 goes to 0 and previous from 0 goes to 2.
    if (button == nextButton_)
        current_ = current_ >= count - 1 ? 0 : current_ + 1;
    else if (button == prevButton_)
        current_ = current_ <= 0 ? count - 1 : current_ - 1;
    else
        return;
    if (world_)
        world_->SetBackgroundFile(images_.GetAt(current_));
}
