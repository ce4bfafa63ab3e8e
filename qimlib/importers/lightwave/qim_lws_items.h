#pragma once
// CLwsItem and its kinds: the cameras, lights, null objects, meshes and bones of a LightWave scene.

#include "foundation/qim_string.h"
#include "foundation/qim_vector.h"
#include "importers/lightwave/qim_lws_motion.h"

#include <cstdint>
#include <memory>
#include <vector>

class CLog;

class CLwsItem {
public:
    enum ParentType : uint32_t { kParentNone = 0, kParentMesh = 1, kParentLight = 2, kParentCamera = 3, kParentBone = 4 };

    CLwsItem() = default;
    CLwsItem(const CLwsItem &) = delete;
    CLwsItem &operator=(const CLwsItem &) = delete;
    virtual ~CLwsItem() = default;
    virtual void Dump(CLog *log) const { DumpItem(log); }

    CString name; // null objects, lights and bones only
    std::unique_ptr<CLwsMotion> motion; // a new motion replaces (and deletes) the old one
    int32_t parentIndex = -1;
    uint32_t parentType = kParentNone;
    int32_t itemNumber = -1;
    uint32_t itemId = 0; // the id the file gave the item (versions 4 and 5), 0 when none

protected:
    // Name, parent and motion.
    void DumpItem(CLog *log) const;
};

class CLwsCamera : public CLwsItem {
public:
    void Dump(CLog *) const override {}

    std::unique_ptr<CLwsMotion> zoomMotion;
    float zoomFactor = 0;
    int32_t targetIndex = -1;
};

class CLwsLight : public CLwsItem {
public:
    enum Type : int32_t { kDistant = 0, kPoint = 1, kSpot = 2, kLinear = 3, kArea = 4 };

    void Dump(CLog *log) const override;

    // A light the file says nothing about is LightWave's default: a white distant light.
    int32_t type = kDistant;
    float red = 1, green = 1, blue = 1;
    float intensity = 1;
    int32_t targetIndex = -1;
};

class CLwsNull : public CLwsItem {
public:
    void Dump(CLog *) const override {}
};

class CLwsBone : public CLwsItem {
public:
    void Dump(CLog *log) const override;

    int32_t meshNumber = -1;
    uint8_t active = 1;
    float restLength = 0;
    CVector3 restPosition;
    CVector3 restDirection;
    float strength = 0;
    float scaleStrength = 0;
};

class CLwsMorph {
public:
    std::unique_ptr<CLwsChannel> channel;
    float amount = 0;
    int32_t target = -1;
    uint8_t surfaces = 0;
};

class CLwsMesh : public CLwsItem {
public:
    void Dump(CLog *log) const override;

    CString filePath;
    std::vector<std::unique_ptr<CLwsBone>> bones;
    std::unique_ptr<CLwsMorph> morph;
};
