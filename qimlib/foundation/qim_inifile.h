/*
 * Declares an ini reader and writer that holds only a file path. It offers each typed read and
 * write in three overloads, taking the section and key as C strings, std::string or CString. The
 * std::string and CString forms pass their buffers straight to the C-string versions, which do the
 * work in the source file, so all three forms behave the same.
 */
#pragma once
// CIniFile: typed reads and writes of the application's configuration (profile) file.

#include "foundation/qim_string.h"
#include "foundation/qim_vector.h"

#include <string>

// Each call hands the path to the platform profile functions; no values are held between calls.
class CIniFile {
public:
    // Longest value a read returns, as the profile buffer of 512 bytes allows.
    static constexpr int kMaxValue = 511;

    // Shows "Can't load .ini file: <path>" when the file cannot be read; reads then give empty
    // values and the first write creates it.
    explicit CIniFile(const char *path);
    // Delegates with the CString's buffer, so both constructors share the readability check and
    // its message.
    explicit CIniFile(const CString &path) : CIniFile(path.GetBuffer()) {}
    virtual ~CIniFile() = default;
    CIniFile(const CIniFile &) = delete;
    CIniFile &operator=(const CIniFile &) = delete;

    const CString &GetPath() const { return path_; }

    // Missing or unparsable values come back as 0, empty text, false or a zero vector. ReadInt
    // passes 0 as the fallback to the platform call, and the other readers parse the empty text.
    int ReadInt(const char *section, const char *key) const;
    CString ReadString(const char *section, const char *key) const;
    float ReadFloat(const char *section, const char *key) const;
    double ReadDouble(const char *section, const char *key) const;
    bool ReadBool(const char *section, const char *key) const;
    CVector3 ReadVector(const char *section, const char *key) const;

    // Each write returns the platform write result. Numbers are stored as printf-formatted text
    // and booleans as lowercase true or false.
    bool WriteInt(const char *section, const char *key, int value);
    bool WriteString(const char *section, const char *key, const char *value);
    bool WriteFloat(const char *section, const char *key, float value);
    bool WriteDouble(const char *section, const char *key, double value);
    bool WriteBool(const char *section, const char *key, bool value);
    bool WriteVector(const char *section, const char *key, const CVector3 &value);

    // The std::string overloads forward their c_str() pointers, which stay valid for the whole
    // forwarded call.
    int ReadInt(const std::string &section, const std::string &key) const { return ReadInt(section.c_str(), key.c_str()); }
    std::string ReadString(const std::string &section, const std::string &key) const
    {
        // The CString result is converted back with Str(), so the text is still limited to
        // kMaxValue characters.
        return ReadString(section.c_str(), key.c_str()).Str();
    }
    float ReadFloat(const std::string &section, const std::string &key) const { return ReadFloat(section.c_str(), key.c_str()); }
    double ReadDouble(const std::string &section, const std::string &key) const
    {
        return ReadDouble(section.c_str(), key.c_str());
    }
    bool ReadBool(const std::string &section, const std::string &key) const { return ReadBool(section.c_str(), key.c_str()); }
    CVector3 ReadVector(const std::string &section, const std::string &key) const
    {
        return ReadVector(section.c_str(), key.c_str());
    }
    bool WriteInt(const std::string &section, const std::string &key, int value)
    {
        return WriteInt(section.c_str(), key.c_str(), value);
    }
    // c_str() is never null, so an empty std::string writes an empty value.
    bool WriteString(const std::string &section, const std::string &key, const std::string &value)
    {
        return WriteString(section.c_str(), key.c_str(), value.c_str());
    }
    bool WriteFloat(const std::string &section, const std::string &key, float value)
    {
        return WriteFloat(section.c_str(), key.c_str(), value);
    }
    bool WriteDouble(const std::string &section, const std::string &key, double value)
    {
        return WriteDouble(section.c_str(), key.c_str(), value);
    }
    bool WriteBool(const std::string &section, const std::string &key, bool value)
    {
        return WriteBool(section.c_str(), key.c_str(), value);
    }
    bool WriteVector(const std::string &section, const std::string &key, const CVector3 &value)
    {
        return WriteVector(section.c_str(), key.c_str(), value);
    }

    // The CString overloads forward the GetBuffer() pointers of the same strings.
    int ReadInt(const CString &section, const CString &key) const { return ReadInt(section.GetBuffer(), key.GetBuffer()); }
    CString ReadString(const CString &section, const CString &key) const
    {
        return ReadString(section.GetBuffer(), key.GetBuffer());
    }
    float ReadFloat(const CString &section, const CString &key) const { return ReadFloat(section.GetBuffer(), key.GetBuffer()); }
    double ReadDouble(const CString &section, const CString &key) const
    {
        return ReadDouble(section.GetBuffer(), key.GetBuffer());
    }
    bool ReadBool(const CString &section, const CString &key) const { return ReadBool(section.GetBuffer(), key.GetBuffer()); }
    CVector3 ReadVector(const CString &section, const CString &key) const
    {
        return ReadVector(section.GetBuffer(), key.GetBuffer());
    }
    bool WriteInt(const CString &section, const CString &key, int value)
    {
        return WriteInt(section.GetBuffer(), key.GetBuffer(), value);
    }
    // The C-string WriteString turns a null value pointer into an empty value.
    bool WriteString(const CString &section, const CString &key, const CString &value)
    {
        return WriteString(section.GetBuffer(), key.GetBuffer(), value.GetBuffer());
    }
    bool WriteFloat(const CString &section, const CString &key, float value)
    {
        return WriteFloat(section.GetBuffer(), key.GetBuffer(), value);
    }
    bool WriteDouble(const CString &section, const CString &key, double value)
    {
        return WriteDouble(section.GetBuffer(), key.GetBuffer(), value);
    }
    bool WriteBool(const CString &section, const CString &key, bool value)
    {
        return WriteBool(section.GetBuffer(), key.GetBuffer(), value);
    }
    bool WriteVector(const CString &section, const CString &key, const CVector3 &value)
    {
        return WriteVector(section.GetBuffer(), key.GetBuffer(), value);
    }

private:
    // Set once at construction; GetPath returns it by reference.
    CString path_;
};
