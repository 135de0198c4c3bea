#pragma once

// Another user for the tests that must meet permission bits: root stops at none of them.

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

// The user that root becomes to meet the permission bits that stop nothing for root.
constexpr uid_t Nobody = 65534;

// Makes the process nobody for good, supplementary groups included; gives false when it
// could not. Only a child may do this: there is no way back.
inline bool dropToNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0;
}
