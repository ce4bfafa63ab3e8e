/*
 * Gives both named bases their setters and dumps; every name is stored upper-cased so FindNamed
 * can compare a key byte for byte.
 */
#include "foundation/qim_named.h"

#include "foundation/qim_log.h"
#include "platform/system/qim_assert.h"

#include <cctype>

CNamed::~CNamed() = default;

void CNamed::Dump(CLog *log)
{
    QIM_ASSERT(log != nullptr);
    log->WriteLine("Name = %s", name_.c_str());
}

void CNamed::SetName(const char *name) { SetName(std::string(name ? name : "")); }

void CNamed::SetName(const std::string &name)
{
    name_ = name;
    // The byte goes through unsigned char, so characters above 127 never reach toupper as negative
    // values.
    for (char &c : name_)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

CNamed2::~CNamed2() = default;

void CNamed2::Dump(CLog *log)
{
    QIM_ASSERT(log != nullptr);
    log->WriteLine("Name = %s", name_.GetBuffer());
}

void CNamed2::SetName(const char *name) { SetName(CString(name)); }

void CNamed2::SetName(const CString &name)
{
    name_ = name;
    name_.MakeUpper();
}
