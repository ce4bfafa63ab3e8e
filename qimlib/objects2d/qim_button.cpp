/*
 * CButton draws and updates a sprite that it either owns or borrows from its scene, and mirrors
 * its state in that sprite's STD, GLOW and CLICK events. A button joins the world's buttons
 * manager when constructed and leaves it when destroyed. CreateButton sets up a new button from a
 * "button" entity, looking up its sprite, sounds and methods by name. Hit tests use GetRect, which
 * is the sprite's drawn rectangle.
 */
#include "objects2d/qim_button.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_methodsmanager.h"
#include "objects2d/qim_buttonsmanager.h"
#include "objects2d/qim_soundlist.h"
#include "objects2d/qim_sprite.h"
#include "objects2d/qim_spritesmanager.h"
#include "objects2d/qim_world2d.h"

CButton::CButton(CWorld2D *world) : CButtonBase(world)
{
    auto *sprite = new CSprite(world);
    for (int i = 0; i < 3; ++i)
        sprite->AddEvent(new CSpriteEvent(world));
    // true makes the button the owner of this default sprite.
    sprite_.Set(sprite, true);
    // With a null world, or a world without a manager, the button belongs to no manager.
    if (CButtonsManager *manager = world ? world->GetButtonsManager() : nullptr)
        manager->Add(this);
}

CButton::~CButton()
{
    // The world's manager may itself be going (it empties its list first).
    if (CButtonsManager *manager = world_ ? world_->GetButtonsManager() : nullptr)
        manager->Remove(this);
    // The sprite is released only after the button has left the manager.
    sprite_.Reset();
}

void CButton::Render()
{
    if (sprite_)
        sprite_->Render();
}

void CButton::Update()
{
    if (sprite_)
        sprite_->Update();
}

void CButton::EnterState(State state, const char *event)
{
    // The state changes even when the sprite has no event of that name, so IsGlow and the like
    // follow the call, not what is drawn.
    state_ = state;
    if (sprite_ && sprite_->HasEvent(event))
        sprite_->StartEvent(event);
}

void CButton::SetStateStd() { EnterState(kStd, "STD"); }
void CButton::SetStateGlow() { EnterState(kGlow, "GLOW"); }
void CButton::SetStateClick() { EnterState(kClick, "CLICK"); }

void CButton::PlaySoundStd()
{
    if (soundStd_)
        soundStd_->Play();
}

void CButton::PlaySoundGlow()
{
    if (soundGlow_)
        soundGlow_->Play();
}

void CButton::PlaySoundClick()
{
    if (soundClick_)
        soundClick_->Play();
}

// Where the sprite is drawn, so a button that an animation moves or scales is hit where it is seen.
qim::platform::Rect CButton::GetRect() const { return sprite_ ? sprite_->GetDrawnRect() : qim::platform::Rect{}; }

void CButton::UseSprite(CSprite *sprite)
{
    // A null sprite is ignored and the current one kept; false marks a scene sprite as borrowed.
    if (sprite)
        sprite_.Set(sprite, false);
}

// The caller receives the newly allocated button.
CButton *CreateButton(CWorld2D *world, const CSpritesManager *sprites, const CMethodsManager *methods,
                      const CEntity &entity)
{
    auto *button = new CButton(world);
    button->SetName(entity.Name());
    // An unknown sprite name gives null, which UseSprite ignores, so the button keeps its own
    // sprite.
    if (sprites && entity.PropertyExists("sprite"))
        button->UseSprite(sprites->FindByName(entity.GetPropertyValueAsString("sprite")));
    auto sound = [&entity](const char *key) {
        // A missing key passes null; a present key is looked up in the global sound list.
        return entity.PropertyExists(key) ? FindSound(entity.GetPropertyValueAsString(key)) : nullptr;
    };
    button->SetSoundStd(sound("snd_std"));
    button->SetSoundGlow(sound("snd_glow"));
    button->SetSoundClick(sound("snd_click"));
    auto method = [&entity, methods](const char *key) {
        // A method is looked up only when there is a methods list and the entity has the key.
        return methods && entity.PropertyExists(key) ? methods->FindByName(entity.GetPropertyValueAsString(key))
                                                     : nullptr;
    };
    button->SetMethodStd(method("mth_std"));
    button->SetMethodGlow(method("mth_glow"));
    button->SetMethodClick(method("mth_click"));
    return button;
}
