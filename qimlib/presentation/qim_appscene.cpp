#include "presentation/qim_appscene.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_script.h"
#include "frame/qim_application.h"

#include <memory>

CAppScene::CAppScene() { RegisterScene(this); }

CAppScene::CAppScene(const char *name) : CNamed2(name) { RegisterScene(this); }

CAppScene::CAppScene(CEpisode *owner, const char *name) : CNamed2(name), owner_(owner) { RegisterScene(this); }

CAppScene::~CAppScene() { UnregisterScene(this); }

void CAppScene::Start()
{
    if (!import_.IsEmpty()) {
        std::unique_ptr<CEntityList> list(LoadScriptFile(GetScriptPath(import_)));
        LoadFromEntities(*list);
        list.reset();
        if (CScriptMethod *init = methods_.FindByName("mth_init"))
            init->Execute();
    }
    // The scene's music starts here once scenes hold music.
}

void CAppScene::Finish()
{
    // 3D scenes, buttons and sprites are released here as they join the scene.
    methods_.DeleteAll();
}

void CAppScene::LoadFromEntities(const CEntityList &list)
{
    const CEntity *scene = list.GetEntity("scene", 0);
    if (!scene)
        return;
    SetName(scene->Name());
    // Methods first: everything built after them may name one.
    for (int i = 0; i < scene->GetChildrenCount(); ++i) {
        const CEntity *child = scene->GetChildEntity(i);
        if (child && child->Category() == "method")
            methods_.Add(new CScriptMethod(this, *child));
    }
}

void CAppScene::OnLButtonDown(uint32_t, uint32_t, uint32_t) {}
void CAppScene::OnLButtonDblClk(uint32_t, uint32_t, uint32_t) {}
void CAppScene::OnLButtonUp(uint32_t, uint32_t, uint32_t) {}
void CAppScene::OnMButtonDown(uint32_t, uint32_t, uint32_t) {}
void CAppScene::OnMButtonDblClk(uint32_t, uint32_t, uint32_t) {}
void CAppScene::OnMButtonUp(uint32_t, uint32_t, uint32_t) {}
void CAppScene::OnRButtonDown(uint32_t, uint32_t, uint32_t) {}
void CAppScene::OnRButtonDblClk(uint32_t, uint32_t, uint32_t) {}
void CAppScene::OnRButtonUp(uint32_t, uint32_t, uint32_t) {}
void CAppScene::OnMouseMove(uint32_t, uint32_t, uint32_t) {}
void CAppScene::OnKeyDown(uint32_t) {}
void CAppScene::OnKeyUp(uint32_t) {}
void CAppScene::OnTimer(uintptr_t) {}
void CAppScene::OnObjectStarted(CNamed2 *) {}
void CAppScene::OnObjectStopped(CNamed2 *) {}
void CAppScene::OnButtonDown(CButtonBase *) {}
// Passes the button to the slideshow once scenes hold one.
void CAppScene::OnButtonClick(CButtonBase *) {}
