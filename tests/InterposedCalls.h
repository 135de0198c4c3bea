#pragma once

// For tests that stand in front of some of the C library's calls (a flush that fails, an
// open that is interrupted): the library's own function of a name, and the pieces every
// stand-in of an open call needs.

#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>

// The C library's own function of a name.
template <typename Function> Function nextOf(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// next_NAME(): the library's own NAME, looked up once, and all of them before the tests
// start (early_NAME): a forked child then never looks one up.
#define NEXT(name, type)                                                                           \
    using Next_##name = type;                                                                      \
    Next_##name next_##name()                                                                      \
    {                                                                                              \
        static const auto next = nextOf<Next_##name>(#name);                                       \
        return next;                                                                               \
    }                                                                                              \
    [[maybe_unused]] const auto early_##name = next_##name();

// The mode argument of an open call, which is there only when a file may be created.
inline mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

// A stand-in for openat (or openat64) that refuses unnamed files (O_TMPFILE) while
// refuseUnnamed is true, as a file system without them does, and otherwise fails when
// failsNow() says so (having set errno), or opens.
#define INTERPOSED_OPENAT(name, refuseUnnamed, failsNow)                                           \
    extern "C" int name(int folder, const char *path, int flags, ...)                              \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        if ((refuseUnnamed) && (flags & O_TMPFILE) == O_TMPFILE) {                                 \
            errno = EOPNOTSUPP;                                                                    \
            return -1;                                                                             \
        }                                                                                          \
        return failsNow() ? -1 : next_##name()(folder, path, flags, mode);                         \
    }
