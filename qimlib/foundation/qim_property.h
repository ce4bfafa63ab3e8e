#pragma once
// CProperty: one name/value text pair of a script entity, with typed views of the value.

#include "foundation/qim_color.h"
#include "foundation/qim_string.h"
#include "foundation/qim_vector.h"

#include <cstddef>

class CLog;

class CProperty {
public:
    CProperty();
    explicit CProperty(const CString &name);
    CProperty(const CString &name, int value);
    CProperty(const CString &name, char value);
    CProperty(const CString &name, unsigned char value);
    CProperty(const CString &name, float value);
    CProperty(const CString &name, double value);
    CProperty(const CString &name, const char *value);
    CProperty(const CString &name, const CString &value);
    CProperty(const CString &name, const CColor &value);
    CProperty(const CString &name, const CPoint &value);
    CProperty(const CString &name, const CVector2 &value);
    CProperty(const CString &name, const CVector3 &value);
    // For readers: a name already kept by InternText, and the value's text.
    CProperty(const CString *pooledName, const char *value) : name_(pooledName), value_(value) {}

    CString GetName() const { return *name_; }
    CString GetValue() const { return value_; }
    // Stored texts without a copy, for look-ups and writers.
    const CString &Name() const { return *name_; }
    const CString &Value() const { return value_; }
    void SetValue(const char *value) { value_ = value; }
    void SetValue(const CString &value) { value_ = value; }

    int GetValueAsInt() const { return value_.ToInt(); }
    float GetValueAsFloat() const { return value_.ToFloat(); }
    double GetValueAsDouble() const { return value_.ToDouble(); }
    char GetValueAsChar() const { return value_.IsEmpty() ? '\0' : value_.GetBuffer()[0]; }
    // Case-insensitive: "true", "True" and "TRUE" are all true.
    bool GetValueAsBool() const { return value_.IsTrue(); }
    // Composite values: words split at blanks, commas, tabs and line feeds; missing words read as 0.
    CVector3 GetValueAsVector3() const;
    CVector2 GetValueAsVector2() const;
    CPoint GetValueAsPoint() const;
    // Three 0-255 numbers; alpha is always 1.
    CColor GetValueAsColor() const;

    void Dump(CLog *log) const;

private:
    // Names repeat throughout a script ("time", "value"): each distinct one is kept once.
    const CString *name_;
    CString value_;
};
