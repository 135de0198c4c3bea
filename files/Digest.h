#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A 64-bit digest of a run of bytes, eight at a time: it tells one text from another that
// a save or an edit left, not one made to look alike. Feeding the bytes in any cut gives the
// same digest as feeding them at once.
class Digest
{
public:
    void add(const char *bytes, size_t count)
    {
        m_length += count;
        while (count > 0 && m_held > 0) {
            takeByte(*bytes++);
            --count;
        }
        for (; count >= 8; bytes += 8, count -= 8) {
            uint64_t word;
            std::memcpy(&word, bytes, 8);
            mixWord(word);
        }
        while (count-- > 0)
            takeByte(*bytes++);
    }
    uint64_t value() const
    {
        uint64_t h = m_state;
        if (m_held > 0)
            h = mixed(h, m_pending);
        h ^= m_length * 0x9E3779B97F4A7C15ull;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        return h ^ (h >> 33);
    }
    uint64_t length() const { return m_length; }

    static uint64_t of(const char *bytes, size_t count)
    {
        Digest digest;
        digest.add(bytes, count);
        return digest.value();
    }

private:
    static uint64_t mixed(uint64_t state, uint64_t word)
    {
        word *= 0x87C37B91114253D5ull;
        word = (word << 31) | (word >> 33);
        state ^= word * 0x4CF5AD432745937Full;
        return ((state << 27) | (state >> 37)) * 5 + 0x52DCE729;
    }
    void mixWord(uint64_t word) { m_state = mixed(m_state, word); }
    void takeByte(char byte)
    {
        m_pending |= uint64_t(static_cast<unsigned char>(byte)) << (8 * m_held);
        if (++m_held == 8) {
            mixWord(m_pending);
            m_pending = 0;
            m_held = 0;
        }
    }

    uint64_t m_state = 0x243F6A8885A308D3ull;
    uint64_t m_pending = 0;
    unsigned m_held = 0;
    uint64_t m_length = 0;
};
