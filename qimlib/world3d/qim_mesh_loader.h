#pragma once
// CMeshLoader: loads the mesh of an object file that a 3D scene script names. The application's
// world implements it with the importers, which sit above the 3D scene.

#include <memory>

class CAnimFrames;
class CString;

class CMeshLoader {
public:
    // A missing file or one of no known kind is the loader's to report; it may give null.
    virtual std::unique_ptr<CAnimFrames> LoadShapeMesh(const CString &name) = 0;

protected:
    ~CMeshLoader() = default;
};
