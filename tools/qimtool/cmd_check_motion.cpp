// The values of scene transitions and of 2D animations, read as the engine reads them.
#include "check.h"

#include "foundation/qim_entity.h"
#include "foundation/qim_script_stream.h"
#include "foundation/qim_script_value.h"
#include "frame/qim_scene_transition.h"
#include "objects2d/qim_animation2d.h"

namespace qimtool::check {

void CheckMotion(const CEntity &scene, const std::string &path, const std::string &file,
                 const CScriptDiagnostics &lines, CReport &report)
{
    // The whole value as the engine reads it from the line, not only its first word.
    auto whole = [&path](const CProperty &property, const char *key) {
        // The raw line is read again from the script file by key; when that gives nothing, the
        // parsed property value is used.
        const std::string text = ReadWholePropertyValue(path, key);
        return text.empty() ? std::string(property.Value().Str()) : text;
    };
    if (const CProperty *property = scene.GetProperty("transition", 0)) {
        CTransitionSpec spec;
        std::string why;
        const std::string value = whole(*property, "transition");
        // A transition that cannot be parsed is an error; the message tells that the scene is then
        // entered with a cut.
        if (!ParseTransition(value, spec, &why))
            report.Error(file, lines.LineOf(property),
                         "transition '" + value + "': " + why + "; the scene is entered with a cut");
    }
    if (const CProperty *property = scene.GetProperty("bkg_transition", 0)) {
        CTransitionSpec spec;
        std::string why;
        const std::string value = whole(*property, "bkg_transition");
        if (!ParseTransition(value, spec, &why))
            report.Error(file, lines.LineOf(property), "bkg_transition '" + value + "': " + why);
        else if (spec.kind != TransitionKind::Dissolve && spec.kind != TransitionKind::Cut)
            report.Error(file, lines.LineOf(property),
                         "bkg_transition '" + value + "': a background blends only with dissolve SECONDS");
    }
    for (int i = 0; i < scene.GetChildrenCount(); ++i) {
        const CEntity *child = scene.GetChildEntity(i);
        // Only animate children are read here; null children are skipped.
        if (!child || child->Category() != "animate")
            continue;
        std::vector<std::string> problems;
        // ReadAnimationSpec gathers every problem rather than stopping at the first, and each one
        // is reported at the animate entry's line.
        ReadAnimationSpec(*child, &problems);
        for (const std::string &problem : problems)
            report.Error(file, child->GetLine(), "animate '" + child->Name().Str() + "': " + problem);
    }
}

} // namespace qimtool::check
