/*
 * Computes TextDigest. add gathers bytes into 32-byte stripes and keeps a partial stripe in
 * m_held, and takeStripe folds each stripe's four words into the four lanes. value folds the
 * length, the lanes and the held bytes into one number, while operator== compares that state as it
 * stands.
 */
#include "files/FileStamp.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t Prime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t Prime2 = 0xC2B2AE3D27D4EB4Full;

uint64_t rotateLeft(uint64_t value, int by)
{
    return (value << by) | (value >> (64 - by));
}

uint64_t wordAt(const char *bytes)
{
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

} // namespace

void TextDigest::takeStripe(const char *stripe)
{
    for (int lane = 0; lane < 4; ++lane) {
        uint64_t &value = m_lanes[lane];
        // Lane i takes the stripe's bytes 8i to 8i+7 as one word; memcpy reads it in host byte
        // order at any alignment.
        value = rotateLeft(value + wordAt(stripe + 8 * lane) * Prime2, 31) * Prime1;
    }
}

void TextDigest::add(const char *bytes, size_t count)
{
    m_length += count;
    if (m_heldCount > 0) {
        // With 10 bytes held and 40 given, 22 fill the stripe and it is taken; the other 18 go to
        // m_held below.
        const size_t taken = std::min(count, Stripe - m_heldCount);
        std::memcpy(m_held + m_heldCount, bytes, taken);
        m_heldCount += taken;
        bytes += taken;
        count -= taken;
        if (m_heldCount < Stripe)
            return;
        takeStripe(m_held);
        m_heldCount = 0;
    }
    for (; count >= Stripe; bytes += Stripe, count -= Stripe)
        takeStripe(bytes);
    if (count > 0)
        std::memcpy(m_held, bytes, count);
    m_heldCount = count;
}

uint64_t TextDigest::value() const
{
    uint64_t h = m_length * Prime1;
    for (const uint64_t lane : m_lanes)
        h = rotateLeft(h ^ rotateLeft(lane * Prime2, 31) * Prime1, 27) * Prime1 + Prime2;
    for (size_t i = 0; i < m_heldCount; ++i)
        h = rotateLeft(h ^ static_cast<unsigned char>(m_held[i]) * Prime1, 11) * Prime2;
    h ^= h >> 33;
    h *= Prime2;
    h ^= h >> 29;
    h *= Prime1;
    return h ^ (h >> 32);
}

uint64_t TextDigest::of(const char *bytes, size_t count)
{
    TextDigest digest;
    digest.add(bytes, count);
    return digest.value();
}

bool TextDigest::operator==(const TextDigest &other) const
{
    // Equal lengths mean equal held counts, each being the length modulo 32, so this side's count
    // serves both.
    return m_length == other.m_length && std::equal(m_lanes, m_lanes + 4, other.m_lanes) &&
           std::memcmp(m_held, other.m_held, m_heldCount) == 0;
}
