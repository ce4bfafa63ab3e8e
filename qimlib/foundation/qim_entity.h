#pragma once
// CEntity and CEntityList: the parsed form of an entity script (category, name, properties, children).

#include "foundation/qim_color.h"
#include "foundation/qim_property.h"
#include "foundation/qim_script_arena.h"
#include "foundation/qim_string.h"
#include "foundation/qim_trees.h"
#include "foundation/qim_vector.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

class CLog;

class CEntity : public CTreeNode<CEntity> {
public:
    // Values the typed queries return when the property is missing.
    static constexpr const char *kMissingString = "Error!!! - CEntity::GetPropertyValueAsString( const char *propertyName )";
    static constexpr int kMissingInt = -99999;
    static constexpr float kMissingFloat = -99999.9f;
    static constexpr double kMissingDouble = -99999.9;
    static constexpr char kMissingChar = static_cast<char>(0x80);
    static constexpr float kMissingVector = -10000.0f;
    static constexpr int kMissingPoint = -9999;

    // Entities made while a script loads come from that load's arena (one per file), the others
    // from the heap.
    static void *operator new(size_t bytes) { return CScriptArena::Allocate(bytes); }
    static void operator delete(void *data) noexcept { CScriptArena::Free(data); }
    // The arena does not align beyond pointers: an over-aligned kind of entity does not compile.
    static void *operator new(size_t bytes, std::align_val_t) = delete;

    CEntity();
    CEntity(const CString &name, const CString &category);
    // For readers: name and category as characters of the text read, each with at least eight
    // readable bytes from its start (see InternPaddedText).
    CEntity(const char *name, size_t nameLength, const char *category, size_t categoryLength);
    ~CEntity() override;

    virtual void Dump(CLog *log) const;
    virtual void AddProperty(const CString &name, float value);
    virtual void AddProperty(const CString &name, int value);
    virtual void AddProperty(const CString &name, char value);
    virtual void AddProperty(const CString &name, const CString &value);
    // Takes ownership.
    virtual void AddProperty(CProperty *property);
    // For readers: room for `count` more properties, then properties appended in place (a name
    // kept by InternText, the value's text) without the virtual AddProperty. Pointers to
    // properties stay valid until a property is added beyond the room.
    void ReserveProperties(int count) { properties_.reserve(properties_.size() + static_cast<size_t>(count)); }
    CProperty *EmplaceProperty(const CString *pooledName, const char *value) { return &properties_.emplace_back(pooledName, value); }

    CString GetName() const { return *name_; }
    CString GetCategory() const { return *category_; }
    const CString &Name() const { return *name_; }
    const CString &Category() const { return *category_; }
    // Line of the entity's header in its script (from 1); 0 for an entity built in code.
    int GetLine() const { return line_; }
    void SetLine(int line) { line_ = line; }

    int GetPropertiesCount() const { return static_cast<int>(properties_.size()); }
    CProperty *GetProperty(int index) const;
    // The n-th property (from 0) called `name`, or null.
    CProperty *GetProperty(const CString &name, int n) const;
    CString GetPropertyName(int index) const { return GetProperty(index)->GetName(); }
    CString GetPropertyValue(int index) const { return GetProperty(index)->GetValue(); }
    bool PropertyExists(const CString &name) const { return GetProperty(name, 0) != nullptr; }

    CString GetPropertyValueAsString(const CString &name) const;
    int GetPropertyValueAsInt(const CString &name) const;
    float GetPropertyValueAsFloat(const CString &name) const;
    double GetPropertyValueAsDouble(const CString &name) const;
    char GetPropertyValueAsChar(const CString &name) const;
    // Only the exact text "TRUE" is true (unlike CProperty::GetValueAsBool).
    bool GetPropertyValueAsBool(const CString &name) const;
    // The value split at blanks, commas, tabs and line feeds, each piece by atoi.
    std::vector<int> GetPropertyValueAsIntList(const CString &name) const;
    CVector3 GetPropertyValueAsVector3(const CString &name) const;
    CVector2 GetPropertyValueAsVector2(const CString &name) const;
    CPoint GetPropertyValueAsPoint(const CString &name) const;
    CColor GetPropertyValueAsColor(const CString &name) const;

    // Children: the tree node's own count and access, plus queries by category and name.
    void AddEntity(CEntity *child) { AddChild(child); }
    CEntity *GetChildEntity(int index) const { return GetChild(index)->GetData(); }
    int GetEntitiesCount(const CString &category) const;
    CEntity *GetEntity(const CString &category, int n) const;
    CEntity *GetEntity(const CString &category, const CString &name) const;
    CEntity *GetEntityByName(const CString &name) const;
    bool EntityExists(const CString &category) const { return GetEntity(category, 0) != nullptr; }

protected:
    // For kinds that learn their name from a property.
    void SetName(const CString &name);

private:
    void Append(CProperty &&property);

    // Names and categories repeat throughout a script ("key", "k0"): each distinct text is kept once
    // for the whole process and the entities point at it.
    const CString *name_;
    const CString *category_;
    // Held in one array rather than one allocation each: a script holds many small properties.
    std::vector<CProperty, CScriptAllocator<CProperty>> properties_;
    int32_t line_ = 0;
};

class CEntityList {
public:
    CEntityList() = default;
    CEntityList(const CEntityList &) = delete;
    CEntityList &operator=(const CEntityList &) = delete;
    virtual ~CEntityList() = default;

    int GetCount() const { return static_cast<int>(entities_.size()); }
    CEntity *GetAt(int index) const;
    // Takes ownership.
    void Add(CEntity *entity);

    int GetEntitiesCount(const CString &category) const;
    CEntity *GetEntity(const CString &category, int n) const;
    CEntity *GetEntity(const CString &category, const CString &name) const;
    CEntity *GetEntityByName(const CString &name) const;
    bool EntityExists(const CString &category) const { return GetEntity(category, 0) != nullptr; }

    void Dump(CLog *log) const;

private:
    std::vector<std::unique_ptr<CEntity>> entities_;
};
