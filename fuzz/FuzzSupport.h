/*
 * Helpers shared by the fuzz targets: a check macro that prints the failed condition and aborts, a
 * one-time move into a fresh directory on tmpfs so files can be named relative to it, whole-file
 * write and read that abort on any failure, and a reader that draws bytes and length-prefixed
 * texts from the fuzzer's input.
 */
#pragma once

#include "catalog/Catalog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

// A failed property stops the fuzzer with the input that broke it.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// The file operations work in the current directory: run in a private one on tmpfs.
inline void enterScratchDirectory()
{
    // The static flag turns later calls into no-ops, so every input of one run shares the
    // directory made by the first call.
    static bool entered = false;
    if (entered)
        return;
    // mkdtemp overwrites the trailing X's in place, so the pattern must be a writable array.
    char pattern[] = "/dev/shm/zarimbo-fuzz.XXXXXX";
    const char *dir = ::mkdtemp(pattern);
    FUZZ_CHECK(dir != nullptr && ::chdir(dir) == 0);
    entered = true;
}

inline void writeFile(const char *name, std::string_view bytes)
{
    std::FILE *file = std::fopen(name, "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    std::fclose(file);
}

inline std::string readFile(const char *name)
{
    std::string bytes;
    std::FILE *file = std::fopen(name, "rb");
    FUZZ_CHECK(file != nullptr);
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

// Draws small numbers and texts from the fuzzer's bytes.
class ByteReader
{
public:
    ByteReader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos == m_size; }
    // Once the input runs out, each draw gives 0 instead of failing.
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // A text whose length comes first.
    Text text()
    {
        const size_t wanted = byte();
        // The length byte is clipped to what is left: 200 with 5 bytes remaining gives a 5-byte
        // text and leaves the reader empty.
        const size_t length = std::min(wanted, m_size - m_pos);
        Text t(reinterpret_cast<const char *>(m_data + m_pos), length);
        m_pos += length;
        return t;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};
