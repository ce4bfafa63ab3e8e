#pragma once
// CWorld2D: what buttons and slideshows need of the world besides CWorldBase: its buttons and its background.

#include "frame/qim_world_base.h"

class CButtonsManager;
class CString;

class CWorld2D : public CWorldBase {
public:
    // The buttons drawn over the frame and fed the window's mouse input.
    virtual CButtonsManager *GetButtonsManager() = 0;
    // The picture from the images directory becomes the background.
    virtual void SetBackgroundFile(const CString &name) = 0;
};
