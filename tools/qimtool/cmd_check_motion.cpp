// The values of scene transitions and of 2D animations, read as the engine reads them.
#include "check.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_script_stream.h"
#include "frame/qim_scene_transition.h"
#include "objects2d/qim_animation2d.h"

namespace qimtool::check {

void CheckMotion(const CEntity &scene, const std::string &file, const CScriptDiagnostics &lines, CReport &report)
{
    if (const CProperty *property = scene.GetProperty("transition", 0)) {
        CTransitionSpec spec;
        std::string why;
        if (!ParseTransition(property->Value().Str(), spec, &why))
            report.Error(file, lines.LineOf(property),
                         "transition '" + property->Value().Str() + "': " + why + "; the scene is entered with a cut");
    }
    if (const CProperty *property = scene.GetProperty("bkg_transition", 0)) {
        CTransitionSpec spec;
        std::string why;
        if (!ParseTransition(property->Value().Str(), spec, &why))
            report.Error(file, lines.LineOf(property), "bkg_transition '" + property->Value().Str() + "': " + why);
        else if (spec.kind != TransitionKind::Dissolve && spec.kind != TransitionKind::Cut)
            report.Error(file, lines.LineOf(property),
                         "bkg_transition '" + property->Value().Str() + "': a background blends only with dissolve SECONDS");
    }
    for (int i = 0; i < scene.GetChildrenCount(); ++i) {
        const CEntity *child = scene.GetChildEntity(i);
        if (!child || child->Category() != "animate")
            continue;
        std::vector<std::string> problems;
        ReadAnimationSpec(*child, &problems);
        for (const std::string &problem : problems)
            report.Error(file, child->GetLine(), "animate '" + child->Name().Str() + "': " + problem);
    }
}

} // namespace qimtool::check
