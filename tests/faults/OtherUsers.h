#pragma once

// The other users a tst_faults session meets besides nobody: a colleague who plants links
// and shares files, and root for a moment in a process that is nobody only in effect.
// Included by tst_faults alone, in one source file: its names are that file's own.

#include "Users.h"

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Another user of the machine, who plants links and shares files; no account is needed.
constexpr uid_t Colleague = 4242;

bool becomeNobodyInEffect()
{
    return ::setgroups(0, nullptr) == 0 && ::setegid(Nobody) == 0 && ::seteuid(Nobody) == 0;
}

// Root for a while, in a process that is nobody only in effect; nothing otherwise.
class AsRoot
{
public:
    AsRoot() : m_was(::geteuid())
    {
        if (::getuid() == 0 && m_was != 0 && (::seteuid(0) != 0 || ::setegid(0) != 0))
            m_was = 0;
    }
    ~AsRoot()
    {
        if (m_was != 0 && ::geteuid() == 0 && (::setegid(Nobody) != 0 || ::seteuid(m_was) != 0))
            ::_exit(3); // a nobody session may not go on as root
    }
    AsRoot(const AsRoot &) = delete;
    AsRoot &operator=(const AsRoot &) = delete;

private:
    uid_t m_was;
};

} // namespace
