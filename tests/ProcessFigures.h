#pragma once

// Figures of this process from /proc: memory held now and at its peak, bytes read so far.

#include <cstdio>
#include <cstring>

// AddressSanitizer holds freed memory back for a while to catch late uses of it: memory
// that is let go shows in the process's figures only in a build without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool FreedMemoryIsHeldBack = true;
#elif defined(__has_feature)
constexpr bool FreedMemoryIsHeldBack = __has_feature(address_sanitizer);
#else
constexpr bool FreedMemoryIsHeldBack = false;
#endif

// A figure of a /proc file of this process, as "field: figure" lines give it; -1 without it.
inline long long procFigure(const char *path, const char *field)
{
    std::FILE *file = std::fopen(path, "r");
    if (!file)
        return -1;
    const size_t length = std::strlen(field);
    long long figure = -1;
    char line[256];
    while (std::fgets(line, sizeof line, file))
        if (std::strncmp(line, field, length) == 0 &&
            std::sscanf(line + length, "%lld", &figure) == 1)
            break;
    std::fclose(file);
    return figure;
}

// A memory figure of /proc/self/status ("VmRSS:", "VmHWM:"), in KiB.
inline long memoryKiB(const char *field)
{
    return static_cast<long>(procFigure("/proc/self/status", field));
}

// How many bytes the process has read from files so far (rchar of /proc/self/io).
inline long long bytesReadSoFar()
{
    return procFigure("/proc/self/io", "rchar:");
}

// The most memory the process has held at once so far (VmHWM), in KiB. A forked child
// starts from what it holds at the fork, so in a child the growth of this figure is what
// the child's own work cost at its peak.
inline long peakMemoryKiB()
{
    return memoryKiB("VmHWM:");
}

// The memory the process holds now (VmRSS), in KiB.
inline long residentMemoryKiB()
{
    return memoryKiB("VmRSS:");
}
