#pragma once
// CSlideshow: background images stepped through by a next and a previous button, wrapping around.

#include "foundation/qim_array.h"
#include "foundation/qim_arrayptr.h"
#include "foundation/qim_string.h"

#include <cstdint>

class CButton;
class CButtonBase;
class CEntity;
class CSurfaceImage;
class CWorld2D;

class CSlideshow {
public:
    // Reads a "slideshow" entity: "preload", the first "images" child (every property value, in
    // order, names an image) and the buttons "but_next" and "but_prev" of the world's buttons manager.
    CSlideshow(CWorld2D *world, const CEntity &entity);
    virtual ~CSlideshow();
    CSlideshow(const CSlideshow &) = delete;
    CSlideshow &operator=(const CSlideshow &) = delete;

    // A button released over itself: the next or previous image becomes the world's background.
    // Without images the buttons do nothing.
    void OnButton(CButtonBase *button);

    int GetCurrent() const { return current_; }
    int GetImagesCount() const { return images_.GetCount(); }
    const CString &GetImage(int index) const { return images_.GetAt(index); }
    int GetPreloadedCount() const { return preloaded_.GetCount(); }
    bool IsPreload() const { return preload_ != 0; }
    CButton *GetNextButton() const { return nextButton_; }
    CButton *GetPrevButton() const { return prevButton_; }

private:
    CWorld2D *world_;
    CButton *nextButton_ = nullptr;
    CButton *prevButton_ = nullptr;
    uint8_t preload_ = 0;
    CArray<CString> images_;
    CArrayPtr<CSurfaceImage> preloaded_;
    int32_t current_ = 0;
};
