#include "presentation/qim_appscene.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_log.h"
#include "foundation/qim_script.h"
#include "foundation/qim_script_value.h"
#include "objects2d/qim_button.h"
#include "objects2d/qim_buttonsmanager.h"
#include "objects2d/qim_music.h"
#include "objects2d/qim_slideshow.h"
#include "objects2d/qim_soundfactory.h"
#include "objects2d/qim_soundlist.h"
#include "objects2d/qim_sprite.h"
#include "objects2d/qim_text.h"
#include "objects2d/qim_video.h"
#include "presentation/qim_application.h"
#include "presentation/qim_commands.h"
#include "presentation/qim_deferred_scene.h"
#include "presentation/qim_world.h"
#include "world3d/qim_scene.h"

#include <memory>

namespace {

// "transition" and "bkg_transition" of a scene entry, from their values' text; values that do not
// read keep what the scene had (qimtool check tells about them).
void ReadMotionKeys(CAppScene &scene, const std::string &transition, const std::string &background)
{
    CTransitionSpec spec;
    if (!transition.empty() && ParseTransition(transition, spec, nullptr))
        scene.SetTransition(spec);
    if (!background.empty() && ParseTransition(background, spec, nullptr) &&
        (spec.kind == TransitionKind::Dissolve || spec.kind == TransitionKind::Cut))
        scene.SetBackgroundFade(spec.kind == TransitionKind::Dissolve ? spec.seconds : 0.0f);
}

std::string ValueText(const CEntity &entity, const char *key)
{
    return entity.PropertyExists(key) ? entity.GetPropertyValueAsString(key).Str() : std::string();
}

} // namespace

CAppScene::CAppScene() : buttons_(std::make_unique<CButtonsManager>()) { RegisterScene(this); }

CAppScene::CAppScene(const char *name) : CNamed2(name), buttons_(std::make_unique<CButtonsManager>())
{
    RegisterScene(this);
}

CAppScene::CAppScene(CEpisode *owner, const char *name)
    : CNamed2(name), buttons_(std::make_unique<CButtonsManager>()), owner_(owner)
{
    RegisterScene(this);
}

CAppScene::~CAppScene()
{
    UnregisterScene(this);
    ReleaseVideos();
    slideshow_.reset();
    buttons_.reset();
    music_.Reset();
}

void CAppScene::SetMusic(CMusic *music) { music_.Set(music); }

CMusic *CAppScene::GetMusic() const { return static_cast<CMusic *>(music_.Get()); }

void CAppScene::Start()
{
    if (!import_.IsEmpty()) {
        const std::string path = GetScriptPath(import_);
        std::unique_ptr<CEntityList> list(LoadScriptFile(path));
        LoadFromEntities(*list);
        // The parser keeps a value's first word; these keys take several, read from their lines.
        if (const CEntity *scene = list->GetEntity("scene", 0))
            ReadMotionKeys(*this, scene->PropertyExists("transition") ? ReadWholePropertyValue(path, "transition") : "",
                           scene->PropertyExists("bkg_transition") ? ReadWholePropertyValue(path, "bkg_transition") : "");
        list.reset();
        animations_.StartAuto();
        if (CScriptMethod *init = methods_.FindByName("mth_init"))
            init->Execute();
    }
    if (music_)
        music_->Play();
    // SETBKG blends from here on; the calls of mth_init come with the scene's own entrance.
    if (CWorld *world = GetWorld())
        world->SetBackgroundFade(backgroundFade_);
}

void CAppScene::Finish()
{
    scenes3d_.StopCurrent();
    scenes3d_.SetCurrent(nullptr);
    if (CWorld *world = GetWorld()) {
        world->SetScene3D(nullptr);
        world->SetBackgroundFade(0.0f);
    }
    animations_.DeleteAll();
    // Videos stop with their scene; they go before the methods their end may run.
    ReleaseVideos();
    // Music and sounds play on; their hooks into the methods destroyed here go empty by themselves.
    buttons_->Clear();
    scenes3d_.DeleteAll();
    texts_.DeleteAll();
    sprites_.DeleteAll();
    methods_.DeleteAll();
    // Sounds of the scene file stay in the global list: a later scene's button may name one. A
    // restart finds them there instead of loading them again.
}

void CAppScene::Update()
{
    const CWorld *world = GetWorld();
    animations_.UpdateAll(world ? world->GetMotionDelta() : 0.0f);
    videos_.UpdateAll();
    sprites_.UpdateAll();
}

CAnimTarget2D *CAppScene::FindAnimTarget(const CString &name)
{
    if (CWorld *world = GetWorld())
        if (CButton *button = world->GetButtonsManager()->FindByName(name); button && button->GetSprite())
            return button->GetSprite();
    if (CText *text = texts_.FindByName(name))
        return text;
    return sprites_.FindByName(name);
}

void CAppScene::Render()
{
    videos_.RenderAll(false);
    texts_.RenderWithSprites(sprites_);
}

void CAppScene::ReleaseVideos()
{
    CWorld *world = GetWorld();
    if (world && world->GetBackgroundVideos() == &videos_)
        world->SetBackgroundVideos(nullptr);
    CLog *log = GetApplicationLog();
    for (int i = 0; log && i < videos_.GetCount(); ++i) {
        const CVideo *video = videos_.GetAt(i);
        log->WriteLine("Video %s: %llu late pictures dropped", video->GetName().GetBuffer(),
                       static_cast<unsigned long long>(video->GetDroppedFrames()));
    }
    videos_.DeleteAll();
}

void CAppScene::LoadFromEntities(const CEntityList &list)
{
    const CEntity *scene = list.GetEntity("scene", 0);
    if (!scene)
        return;
    SetName(scene->Name());
    ReadMotionKeys(*this, ValueText(*scene, "transition"), ValueText(*scene, "bkg_transition"));
    // Methods first: everything built after them may name one.
    for (int i = 0; i < scene->GetChildrenCount(); ++i) {
        const CEntity *child = scene->GetChildEntity(i);
        if (child && child->Category() == "method")
            methods_.Add(new CScriptMethod(this, *child));
    }
    CWorld *world = GetWorld();
    if (const CEntity *entry = scene->GetEntity("music", 0); entry && world) {
        if (!entry->PropertyExists("type") || IsMusicType(entry->GetPropertyValueAsString("type"))) {
            if (CMusic *music = world->GetLoader()->CreateMusic(entry->GetPropertyValueAsString("filename"))) {
                music->SetName(entry->Name());
                if (entry->PropertyExists("mth_start"))
                    music->SetMethodStart(methods_.FindByName(entry->GetPropertyValueAsString("mth_start")));
                if (entry->PropertyExists("mth_finish"))
                    music->SetMethodFinish(methods_.FindByName(entry->GetPropertyValueAsString("mth_finish")));
                SetMusic(music);
            }
        }
    }
    auto each = [scene](const char *category, auto &&build) {
        for (int i = 0; i < scene->GetChildrenCount(); ++i) {
            const CEntity *child = scene->GetChildEntity(i);
            if (child && child->Category() == category)
                build(*child);
        }
    };
    if (world) {
        each("sound", [world](const CEntity &child) { CreateSoundFromEntity(world, child); });
        each("sprite", [this, world](const CEntity &child) {
            CSprite *sprite = CreateSpriteFromEntity(world, child);
            sprite->SetName(child.Name());
            sprites_.Add(sprite);
        });
        // Texts are drawn among the sprites where the file puts them.
        int spritesBefore = 0;
        for (int i = 0; i < scene->GetChildrenCount(); ++i) {
            const CEntity *child = scene->GetChildEntity(i);
            if (child && child->Category() == "sprite")
                ++spritesBefore;
            else if (child && child->Category() == "text")
                if (CText *text = CreateTextFromEntity(world, texts_.GetFonts(), *child)) {
                    text->SetName(child->Name());
                    texts_.Add(text, spritesBefore);
                    // The words a page shows can be read back from the application log.
                    if (CLog *log = GetApplicationLog())
                        text->Dump(log);
                }
        }
        each("image", [this](const CEntity &child) { CreateImageFromEntity(sprites_, child); });
        each("button", [this, world](const CEntity &child) { CreateButton(world, &sprites_, &methods_, child); });
        each("animate", [this](const CEntity &child) { animations_.Add(CreateAnimationFromEntity(child, this, &methods_)); });
        each("video", [this, world](const CEntity &child) { videos_.Add(CreateVideoFromEntity(world, &methods_, child)); });
        world->SetBackgroundVideos(&videos_);
    }
    // Scripted 3D scenes need no world to be built; imported ones are skipped without one.
    each("scene3d", [this](const CEntity &child) {
        if (CScene *scene3d = BuildScene3D(child)) {
            scene3d->SetName(child.Name());
            scenes3d_.Add(scene3d);
        }
    });
    if (!world)
        return;
    if (const CEntity *entry = scene->GetEntity("slideshow", 0)) {
        slideshow_.reset();
        slideshow_ = std::make_unique<CSlideshow>(world, *entry);
    }
}

CScene *CAppScene::BuildScene3D(const CEntity &entry)
{
    // Built at first use: the first frame of a page shows none of its 3D scenes yet.
    if (!entry.PropertyExists("import"))
        return NewDeferredScene3D(GetWorld(), &methods_, entry, GetWorld());
    // LightWave scenes and Hammer maps can be imported; another type gives no scene.
    CString type = entry.PropertyExists("import_type") ? entry.GetPropertyValueAsString("import_type") : CString();
    type.MakeUpper();
    if (!GetWorld())
        return nullptr;
    const CString import = entry.GetPropertyValueAsString("import");
    CScene *scene = nullptr;
    if (type == "LWS")
        scene = NewDeferredLwsScene(GetWorld(), import);
    else if (type == "MAP")
        scene = NewDeferredMapScene(GetWorld(), import);
    else
        return nullptr;
    if (entry.PropertyExists("mth_start"))
        scene->SetStartMethod(GetMethods().FindByName(entry.GetPropertyValueAsString("mth_start")));
    if (entry.PropertyExists("mth_finish"))
        scene->SetFinishMethod(GetMethods().FindByName(entry.GetPropertyValueAsString("mth_finish")));
    return scene;
}

void CAppScene::RunCall(const CMethodCall &call) { ExecuteMethodCall(call, this); }
void CAppScene::OnObjectStarted(CNamed2 *) {}
void CAppScene::OnObjectStopped(CNamed2 *) {}
void CAppScene::OnButtonDown(CButtonBase *) {}
void CAppScene::OnButtonClick(CButtonBase *button)
{
    if (slideshow_)
        slideshow_->OnButton(button);
}
