#pragma once

#include <QByteArrayView>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Byte searches eight bytes at a time for the one-pass list reads: a million
// lines are scanned at memory speed, and a search never runs past the line it
// is in (a file of LF or lone-CR lines costs the same as one of CR LF lines).
namespace ByteScan {

constexpr quint64 kOnes = 0x0101010101010101ULL;
constexpr quint64 kHighs = 0x8080808080808080ULL;

// A high bit in each byte of word that is zero; the lowest one marks the first such byte.
inline quint64 zeroBytes(quint64 word)
{
    return (word - kOnes) & ~word & kHighs;
}

// The first CR or LF at or after from, or size.
inline qsizetype lineEnd(const char *data, qsizetype from, qsizetype size)
{
    qsizetype i = from;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        const quint64 found = zeroBytes(word ^ (kOnes * '\n')) | zeroBytes(word ^ (kOnes * '\r'));
        if (found)
            return i + qsizetype(__builtin_ctzll(found) / 8);
    }
    for (; i < size; ++i) {
        if (data[i] == '\n' || data[i] == '\r')
            return i;
    }
    return size;
}

inline bool isAscii(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        if (word & kHighs)
            return false;
    }
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) & 0x80)
            return false;
    }
    return true;
}

// The position of the first c in bytes at or after from, or -1 (memchr, not a generic search).
inline qsizetype indexOf(QByteArrayView bytes, char c, qsizetype from = 0)
{
    if (from >= bytes.size())
        return -1;
    const void *found = std::memchr(bytes.data() + from, c, size_t(bytes.size() - from));
    return found ? static_cast<const char *>(found) - bytes.data() : -1;
}

// The places of the first count bytes c in bytes, into at; returns how many there are (at
// most count). When the caller knows 64 bytes from bytes.data() can be read (a line with
// more of its buffer after it), a line of up to 64 bytes is searched by four vector compares:
// a list's short lines otherwise cost a memchr call per piece.
template <size_t count>
inline size_t firstPositions(QByteArrayView bytes, char c, qsizetype (&at)[count], bool readable64)
{
    size_t found = 0;
#if defined(__SSE2__)
    if (readable64 && bytes.size() <= 64) {
        const __m128i wanted = _mm_set1_epi8(c);
        quint64 hits = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes.data() + 16 * k));
            hits |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)))) << (16 * k);
        }
        if (bytes.size() < 64)
            hits &= (quint64(1) << bytes.size()) - 1;
        for (; hits && found < count; hits &= hits - 1)
            at[found++] = qsizetype(__builtin_ctzll(hits));
        return found;
    }
#else
    (void)readable64;
#endif
    for (qsizetype from = 0; found < count; ++found) {
        const qsizetype place = indexOf(bytes, c, from);
        if (place < 0)
            break;
        at[found] = place;
        from = place + 1;
    }
    return found;
}

} // namespace ByteScan
