#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstring>

// A line's place in a list's buffer (EncodedLines), 6 bytes a line: a buffer of up to 1 TiB, and the length
// of a line shorter than LongLine bytes (a list's lines are: an applicant's is about 45
// bytes). A longer line's length is kept aside, by its offset.
// Written whole: a bit-field store reads the word first, which on a fresh page maps the
// zero page and then copies it on the write, a second fault for every page.
class LineSpan
{
public:
    static constexpr quint64 LongLine = 255;

    LineSpan() = default;
    LineSpan(quint64 offset, quint64 length)
    {
        const quint64 word = offset | (std::min(length, LongLine) << 40);
        std::memcpy(m_bytes, &word, sizeof m_bytes);
    }
    quint64 offset() const { return word() & ((quint64(1) << 40) - 1); }
    // LongLine for a long line.
    quint64 length() const { return word() >> 40; }

private:
    quint64 word() const
    {
        quint64 word = 0;
        std::memcpy(&word, m_bytes, sizeof m_bytes);
        return word;
    }

    unsigned char m_bytes[6];
};
