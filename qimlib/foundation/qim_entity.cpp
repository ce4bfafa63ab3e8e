/*
 * Implements the entities of a parsed script. Each entity keeps pointers to interned name and
 * category text, its properties by value in one vector, and its child entities through its tree
 * node. The typed property queries find the first property with a name and convert it, or return a
 * fixed sentinel when there is none. Child queries and the same queries on CEntityList share three
 * scans that take a count and an index accessor, so both containers filter by category and name
 * the same way. Dump writes an entity and its subtree to a log.
 */
#include "foundation/qim_entity.h"

#include "foundation/qim_log.h"
#include "foundation/qim_text_pool.h"
#include "platform/system/qim_assert.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

const char kSeparatorLine[] = "-----------------------------";

// The n-th entity of `category` among a sequence, or null.
template <class Get>
CEntity *FindByCategory(int count, Get get, const CString &category, int n)
{
    // A negative n could never reach zero in the countdown, so nothing is returned at once.
    if (n < 0)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        CEntity *entity = get(i);
        // n counts down past each entity of the category and the match seen at 0 is returned, so n
        // = 2 gives the third match; null entries are skipped.
        if (entity && entity->Category() == category && n-- == 0)
            return entity;
    }
    return nullptr;
}

template <class Get>
CEntity *FindFirst(int count, Get get, const CString *category, const CString &name)
{
    for (int i = 0; i < count; ++i) {
        CEntity *entity = get(i);
        // A null category matches any category, so GetEntityByName takes the first entity with
        // that name whatever its category.
        if (entity && entity->Name() == name && (!category || entity->Category() == *category))
            return entity;
    }
    return nullptr;
}

template <class Get>
int CountCategory(int count, Get get, const CString &category)
{
    int found = 0;
    for (int i = 0; i < count; ++i)
        if (CEntity *entity = get(i); entity && entity->Category() == category)
            ++found;
    return found;
}

} // namespace

// The default entity's category points at the same interned empty text as its name.
CEntity::CEntity() : name_(InternText(CString())), category_(name_) {}

CEntity::CEntity(const CString &name, const CString &category) : name_(InternText(name)), category_(InternText(category)) {}

CEntity::CEntity(const char *name, size_t nameLength, const char *category, size_t categoryLength)
    : name_(InternPaddedText(name, nameLength)), category_(InternPaddedText(category, categoryLength))
{
}

void CEntity::SetName(const CString &name) { name_ = InternText(name); }

CEntity::~CEntity()
{
    // Properties first, then the tree node deletes the children.
    properties_.clear();
}

// The typed forms go through the virtual one, which kinds of entities watch.
void CEntity::AddProperty(const CString &name, float value) { AddProperty(new CProperty(name, value)); }
void CEntity::AddProperty(const CString &name, int value) { AddProperty(new CProperty(name, value)); }
void CEntity::AddProperty(const CString &name, char value) { AddProperty(new CProperty(name, value)); }
void CEntity::AddProperty(const CString &name, const CString &value) { AddProperty(new CProperty(name, value)); }

// The contents are moved into the vector and the heap object deleted, so the caller's pointer must
// not be used after the call; a null property is asserted and then ignored.
void CEntity::AddProperty(CProperty *property)
{
    QIM_ASSERT(property != nullptr);
    if (!property)
        return;
    Append(std::move(*property));
    delete property;
}

void CEntity::Append(CProperty &&property)
{
    // Entities mostly hold a few properties: room for four at once spares the first regrowths.
    if (properties_.empty())
        properties_.reserve(4);
    // A push_back past the capacity reallocates and moves every property, so pointers handed out
    // by GetProperty or EmplaceProperty stop being valid.
    properties_.push_back(std::move(property));
}


CProperty *CEntity::GetProperty(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetPropertiesCount());
    // The const_cast lets a const entity hand out a writable property; the pointer stays valid
    // only while the vector is not reallocated.
    return const_cast<CProperty *>(&properties_[static_cast<size_t>(index)]);
}

CProperty *CEntity::GetProperty(const CString &name, int n) const
{
    if (n < 0)
        return nullptr;
    // Same countdown as FindByCategory: n = 1 returns the second property with the name.
    for (const CProperty &property : properties_)
        if (property.Name() == name && n-- == 0)
            return const_cast<CProperty *>(&property);
    return nullptr;
}

CString CEntity::GetPropertyValueAsString(const CString &name) const
{
    const CProperty *property = GetProperty(name, 0);
    // A missing property gives the long kMissingString text rather than an empty string.
    return property ? property->GetValue() : CString(kMissingString);
}

int CEntity::GetPropertyValueAsInt(const CString &name) const
{
    const CProperty *property = GetProperty(name, 0);
    return property ? property->GetValueAsInt() : kMissingInt;
}

float CEntity::GetPropertyValueAsFloat(const CString &name) const
{
    const CProperty *property = GetProperty(name, 0);
    return property ? property->GetValueAsFloat() : kMissingFloat;
}

double CEntity::GetPropertyValueAsDouble(const CString &name) const
{
    const CProperty *property = GetProperty(name, 0);
    return property ? property->GetValueAsDouble() : kMissingDouble;
}

char CEntity::GetPropertyValueAsChar(const CString &name) const
{
    const CProperty *property = GetProperty(name, 0);
    return property ? property->GetValueAsChar() : kMissingChar;
}

bool CEntity::GetPropertyValueAsBool(const CString &name) const
{
    // Goes through the string form, so a missing property yields kMissingString and therefore
    // false; case matters, and "true" is false.
    return GetPropertyValueAsString(name) == "TRUE";
}

std::vector<int> CEntity::GetPropertyValueAsIntList(const CString &name) const
{
    std::vector<int> list;
    const CProperty *property = GetProperty(name, 0);
    if (!property)
        return list;
    // The whole value is read, however long.
    const std::string &text = property->Value().Str();
    const char separators[] = " ,\t\n";
    size_t pos = 0;
    // Each pass skips a run of separators, then takes the piece up to the next separator or the
    // end of the text; "1, 2,,3" gives 1, 2, 3. A piece atoi cannot read, such as "x", adds 0.
    while ((pos = text.find_first_not_of(separators, pos)) != std::string::npos) {
        const size_t end = text.find_first_of(separators, pos);
        list.push_back(std::atoi(text.substr(pos, end - pos).c_str()));
        pos = end;
    }
    return list;
}

CVector3 CEntity::GetPropertyValueAsVector3(const CString &name) const
{
    const CProperty *property = GetProperty(name, 0);
    return property ? property->GetValueAsVector3() : CVector3(kMissingVector, kMissingVector, kMissingVector);
}

CVector2 CEntity::GetPropertyValueAsVector2(const CString &name) const
{
    const CProperty *property = GetProperty(name, 0);
    return property ? property->GetValueAsVector2() : CVector2(kMissingVector, kMissingVector);
}

CPoint CEntity::GetPropertyValueAsPoint(const CString &name) const
{
    const CProperty *property = GetProperty(name, 0);
    return property ? property->GetValueAsPoint() : CPoint(kMissingPoint, kMissingPoint);
}

CColor CEntity::GetPropertyValueAsColor(const CString &name) const
{
    const CProperty *property = GetProperty(name, 0);
    // A missing colour becomes opaque white rather than a sentinel value.
    return property ? property->GetValueAsColor() : CColor(1, 1, 1, 1);
}

int CEntity::GetEntitiesCount(const CString &category) const
{
    // Only direct children are counted, not deeper descendants.
    return CountCategory(GetChildrenCount(), [this](int i) { return GetChildEntity(i); }, category);
}

CEntity *CEntity::GetEntity(const CString &category, int n) const
{
    return FindByCategory(GetChildrenCount(), [this](int i) { return GetChildEntity(i); }, category, n);
}

CEntity *CEntity::GetEntity(const CString &category, const CString &name) const
{
    return FindFirst(GetChildrenCount(), [this](int i) { return GetChildEntity(i); }, &category, name);
}

CEntity *CEntity::GetEntityByName(const CString &name) const
{
    return FindFirst(GetChildrenCount(), [this](int i) { return GetChildEntity(i); }, nullptr, name);
}

void CEntity::Dump(CLog *log) const
{
    QIM_ASSERT(log != nullptr);
    if (!log)
        return;
    // Only the name, category and properties are indented; the child headers print at the caller's
    // level, and each child's block follows from its own Dump.
    log->Indent(1);
    log->WriteLine("Name = %s", name_->GetBuffer());
    log->WriteLine("Category = %s", category_->GetBuffer());
    if (!properties_.empty()) {
        log->WriteLine("Properties no = %d", GetPropertiesCount());
        for (const CProperty &property : properties_)
            log->WriteLine("\t%s = %s", property.Name().GetBuffer(), property.Value().GetBuffer());
    }
    log->Unindent(1);
    if (HasChildren()) {
        log->WriteLine("Entities no = %d", GetChildrenCount());
        for (int i = 0; i < GetChildrenCount(); ++i) {
            log->WriteLine("%s", kSeparatorLine);
            log->WriteLine("Child entity number %d", i);
            log->WriteLine("%s", kSeparatorLine);
            // A null child still gets its header lines but no block.
            if (const CEntity *child = GetChildEntity(i))
                child->Dump(log);
        }
    }
}

CEntity *CEntityList::GetAt(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetCount());
    // The list keeps ownership; the raw pointer lives as long as the entity stays in the list.
    return entities_[static_cast<size_t>(index)].get();
}

void CEntityList::Add(CEntity *entity)
{
    QIM_ASSERT(entity != nullptr);
    // When the assert does not stop execution, a null entity is dropped, keeping null out of the
    // list.
    if (entity)
        entities_.emplace_back(entity);
}

int CEntityList::GetEntitiesCount(const CString &category) const
{
    return CountCategory(GetCount(), [this](int i) { return GetAt(i); }, category);
}

CEntity *CEntityList::GetEntity(const CString &category, int n) const
{
    return FindByCategory(GetCount(), [this](int i) { return GetAt(i); }, category, n);
}

CEntity *CEntityList::GetEntity(const CString &category, const CString &name) const
{
    return FindFirst(GetCount(), [this](int i) { return GetAt(i); }, &category, name);
}

CEntity *CEntityList::GetEntityByName(const CString &name) const
{
    return FindFirst(GetCount(), [this](int i) { return GetAt(i); }, nullptr, name);
}

void CEntityList::Dump(CLog *log) const
{
    QIM_ASSERT(log != nullptr);
    // An empty list writes nothing, not even a count of zero.
    if (!log || entities_.empty())
        return;
    log->WriteLine("Entities no = %d", GetCount());
    for (const auto &entity : entities_) {
        // Unlike CEntity::Dump, each top-level entity's whole block sits one indent level deeper.
        log->Indent(1);
        entity->Dump(log);
        log->Unindent(1);
    }
}
