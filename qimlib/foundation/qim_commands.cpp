// The command set of script methods: commands on "APP" and on the 3D scenes of the method's scene.
#include "foundation/qim_method.h"

#include "frame/qim_application.h"
#include "frame/qim_world.h"
#include "platform/qim_cursor.h"

#include <cstdlib>

namespace {

// Commands that need a parameter are ignored without one.
const CString *FirstParam(const CMethodCall &call) { return call.params.GetCount() > 0 ? &call.params.GetAt(0) : nullptr; }

void ExecuteWorldCommand(CWorld &world, const CString &command, const CString *param)
{
    if (command == "REMOVEBKG") {
        world.ClearBackground();
    } else if (command == "SETBKG") {
        if (param)
            world.SetBackgroundFile(*param);
    } else if (command == "REMOVEFLASH") {
        world.RemoveFlash();
    } else if (command == "SETFLASH") {
        world.SetFlash();
        if (param)
            world.SetFlashPeriod(static_cast<float>(std::atof(param->GetBuffer())));
    }
}

void ExecuteAppCommand(const CMethodCall &call)
{
    const CString &command = call.method;
    const CString *param = FirstParam(call);
    if (command == "EXIT") {
        RequestExit();
    } else if (command == "GOTOSCENE") {
        if (param)
            RequestScene(*param);
    } else if (command == "IEFILE") {
        if (param)
            OpenInBrowser(BrowserTarget::File, *param);
    } else if (command == "IEFTP") {
        if (param)
            OpenInBrowser(BrowserTarget::Ftp, *param);
    } else if (command == "IEHTTP") {
        if (param)
            OpenInBrowser(BrowserTarget::Http, *param);
    } else if (command == "HIDECURSOR") {
        qim::platform::SetCursorShown(false);
    } else if (command == "SHOWCURSOR") {
        qim::platform::SetCursorShown(true);
    } else if (CWorld *world = GetWorld()) {
        ExecuteWorldCommand(*world, command, param);
    }
}

} // namespace

void ExecuteMethodCall(const CMethodCall &call, CAppScene *owner)
{
    if (call.object == "APP") {
        ExecuteAppCommand(call);
        return;
    }
    // Any other object names a 3D scene of the owner; those commands join with the 3D scenes.
    (void)owner;
}
