#include "Gb18030Decoder.h"

#include "ByteScan.h"

#include <QStringDecoder>

#include <unicode/ucnv.h>

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char *const kGb18030 = "GB18030";

constexpr int kLeadFirst = 0x81;
constexpr int kLeadLast = 0xFE;
constexpr int kTrailFirst = 0x40;
constexpr int kTrailLast = 0xFE;
constexpr int kTrails = kTrailLast - kTrailFirst + 1;
// The bytes of the two-byte characters of GB2312 (nearly every name and address).
constexpr int kCommonFirst = 0xA1;
constexpr int kCommonLast = 0xFE;

// The character of every two-byte sequence, 0 where the codec says anything
// but exactly one character (then the codec decides).
class Table
{
public:
    Table()
    {
        // ICU's converter, the codec's own, opened once: opening the codec by name for every
        // pair took longer than reading a million-line list.
        UErrorCode status = U_ZERO_ERROR;
        UConverter *converter = ucnv_open(kGb18030, &status);
        // Stop at bytes that do not decode instead of substituting them.
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        if (U_FAILURE(status)) {
            ucnv_close(converter);
            return;
        }
        for (int lead = kLeadFirst; lead <= kLeadLast; ++lead) {
            for (int trail = kTrailFirst; trail <= kTrailLast; ++trail) {
                const char pair[2] = {char(lead), char(trail)};
                UChar text[4];
                UErrorCode error = U_ZERO_ERROR;
                // Resets the converter first, so each pair is judged alone.
                const int32_t length = ucnv_toUChars(converter, text, 4, pair, 2, &error);
                if (U_SUCCESS(error) && length == 1 && text[0] != 0) {
                    m_units[index(lead, trail)] = char16_t(text[0]);
                    m_decodes[size_t(index(lead, trail)) / 64] |= quint64(1) << (index(lead, trail) % 64);
                }
            }
        }
        ucnv_close(converter);
        m_ready = true;
        m_commonPairsDecode = true;
        for (int lead = kCommonFirst; lead <= kCommonLast; ++lead) {
            for (int trail = kCommonFirst; trail <= kCommonLast; ++trail)
                m_commonPairsDecode = m_commonPairsDecode && decodes(lead, trail);
        }
    }

    bool ready() const { return m_ready; }
    // Whether every pair of two bytes in 0xA1..0xFE decodes (the codec's table says so).
    bool commonPairsDecode() const { return m_commonPairsDecode; }
    char16_t unit(int lead, int trail) const { return m_units[index(lead, trail)]; }
    // Whether the pair is one character by the table: a bit a pair, so the check stays in the fastest cache.
    bool decodes(unsigned char lead, unsigned char trail) const
    {
        if (unsigned(lead - kLeadFirst) > unsigned(kLeadLast - kLeadFirst) ||
            unsigned(trail - kTrailFirst) > unsigned(kTrailLast - kTrailFirst))
            return false;
        const int at = index(lead, trail);
        return (m_decodes[size_t(at) / 64] >> (at % 64)) & 1;
    }

private:
    static int index(int lead, int trail) { return (lead - kLeadFirst) * kTrails + (trail - kTrailFirst); }

    static constexpr int kPairs = (kLeadLast - kLeadFirst + 1) * kTrails;
    std::array<char16_t, kPairs> m_units{};
    std::array<quint64, (kPairs + 63) / 64> m_decodes{}; // empty when the codec is missing: it then decides
    bool m_ready = false;
    bool m_commonPairsDecode = false;
};

const Table &table()
{
    static const Table instance;
    return instance;
}

// The character of the two-byte sequence at i by the table; 0 when the codec must decide.
char16_t tableUnit(const Table &units, const unsigned char *read, qsizetype i, qsizetype size)
{
    const unsigned char lead = read[i];
    if (!units.ready() || lead < kLeadFirst || lead > kLeadLast || i + 1 >= size)
        return 0;
    const unsigned char trail = read[i + 1];
    return trail >= kTrailFirst && trail <= kTrailLast ? units.unit(lead, trail) : 0;
}

// The codec takes over from i up to the line end: CR is never part of a multi-byte
// character, so the piece starts and ends between characters. False when it cannot decode.
bool codecPiece(QByteArrayView bytes, qsizetype i, qsizetype *end, QString *piece)
{
    const char *read = bytes.data();
    qsizetype stop = i;
    while (stop < bytes.size() && read[stop] != '\r')
        ++stop;
    *end = stop;
    QStringDecoder codec(kGb18030, QStringDecoder::Flag::Stateless);
    *piece = codec(bytes.sliced(i, stop - i));
    return !codec.hasError();
}

} // namespace

bool Gb18030Decoder::decode(QByteArrayView bytes, QString *text)
{
    const Table &units = table();
    if (!units.ready()) {
        QStringDecoder decoder(kGb18030, QStringDecoder::Flag::Stateless);
        *text = decoder(bytes);
        return !decoder.hasError();
    }
    // A character takes at least one byte and gives at most one unit per byte
    // (a four-byte character beyond the BMP gives two), so bytes.size() units
    // always suffice. Short pieces (a line) go through a buffer on the stack,
    // so the text is allocated once at its exact size.
    constexpr qsizetype kShort = 2048;
    char16_t shortBuffer[kShort];
    const bool isShort = bytes.size() <= kShort;
    if (!isShort)
        text->resize(bytes.size());
    char16_t *write = isShort ? shortBuffer : reinterpret_cast<char16_t *>(text->data());
    qsizetype written = 0;
    const auto *read = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char byte = read[i];
        if (byte < 0x80) {
            write[written++] = byte;
            ++i;
            continue;
        }
        if (const char16_t unit = tableUnit(units, read, i, size)) {
            write[written++] = unit;
            i += 2;
            continue;
        }
        qsizetype end = i;
        QString piece;
        if (!codecPiece(bytes, i, &end, &piece))
            return false;
        if (written + piece.size() > bytes.size()) {
            // Not expected of any codec; should it happen, the codec does all the work.
            QStringDecoder whole(kGb18030, QStringDecoder::Flag::Stateless);
            *text = whole(bytes);
            return !whole.hasError();
        }
        std::copy(piece.utf16(), piece.utf16() + piece.size(), write + written);
        written += piece.size();
        i = end;
    }
    if (isShort)
        *text = QString(reinterpret_cast<const QChar *>(shortBuffer), written);
    else
        text->resize(written);
    return true;
}

namespace {

#if defined(__SSE2__)
// A line is plainly decodable when every byte is ASCII or in 0xA1..0xFE and the bytes of
// 0xA1..0xFE come in runs of even length. Such a run starts a character (a byte before
// it is ASCII, never a lead), so it is a string of two-byte characters of that range, and
// no four-byte sequence hides in it (one has an ASCII digit after each of its two high
// bytes: a run of length 1). Judged on bit masks of up to 63 bytes (bit i: byte i), with
// no branch per character; false says nothing, the caller then looks character by character.
bool plainlyDecodable(quint64 high, quint64 common)
{
    if (high != common)
        return false;
    // Adding a run's first bit to the run carries just past its end: for a run of even
    // length that is a place of the same parity as its start. Bit 63 is never set.
    constexpr quint64 even = 0x5555555555555555ULL;
    const quint64 starts = high & ~(high << 1);
    const quint64 pastEvenStarted = ((starts & even) + high) & ~high;
    const quint64 pastOddStarted = ((starts & ~even) + high) & ~high;
    return !(pastEvenStarted & ~even) && !(pastOddStarted & even);
}

// The masks of 16 bytes at p: bytes with the high bit set, and bytes in 0xA1..0xFE.
inline void classify(const unsigned char *p, int k, quint64 *high, quint64 *common, quint64 *lineEnds = nullptr)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
    // As signed bytes, 0xA1..0xFE is -95..-2.
    const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(char(kCommonFirst - 1))),
                                          _mm_cmplt_epi8(bytes, _mm_set1_epi8(char(kCommonLast + 1))));
    *high |= quint64(quint16(_mm_movemask_epi8(bytes))) << (16 * k);
    *common |= quint64(quint16(_mm_movemask_epi8(inRange))) << (16 * k);
    if (lineEnds) {
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                          _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
        *lineEnds |= quint64(quint16(_mm_movemask_epi8(ends))) << (16 * k);
    }
}

bool plainlyDecodable(QByteArrayView line)
{
    if (line.isEmpty())
        return true; // (its data may be null, which memcpy must not be given)
    alignas(16) unsigned char block[64] = {};
    std::memcpy(block, line.data(), size_t(line.size()));
    quint64 high = 0;
    quint64 common = 0;
    for (int k = 0; k < 4; ++k)
        classify(block, k, &high, &common);
    return plainlyDecodable(high, common);
}
#endif

} // namespace

bool Gb18030Decoder::isDecodable(QByteArrayView bytes)
{
    const Table &units = table();
#if defined(__SSE2__)
    if (bytes.size() < 64 && units.commonPairsDecode() && plainlyDecodable(bytes))
        return true;
#endif
    const char *const data = bytes.data();
    const auto *read = reinterpret_cast<const unsigned char *>(data);
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        // i is where a character starts. ASCII is passed eight bytes at a time, up to the
        // first byte with its high bit set.
        if (i + 8 <= size) {
            quint64 word;
            std::memcpy(&word, data + i, 8);
            const quint64 high = word & ByteScan::kHighs;
            if (!high) {
                i += 8;
                continue;
            }
            i += qsizetype(__builtin_ctzll(high) / 8);
        } else if (read[i] < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 < size && units.decodes(read[i], read[i + 1])) {
            i += 2;
            continue;
        }
        // The rest of the line goes to the codec, exactly as decode hands it over.
        qsizetype end = i;
        QString piece;
        if (!codecPiece(bytes, i, &end, &piece))
            return false;
        i = end;
    }
    return true;
}

qsizetype Gb18030Decoder::plainLineLength(const char *data)
{
#if defined(__SSE2__)
    if (!table().commonPairsDecode())
        return -1;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    quint64 high = 0;
    quint64 common = 0;
    quint64 lineEnds = 0;
    for (int k = 0; k < 4; ++k)
        classify(bytes, k, &high, &common, &lineEnds);
    if (!lineEnds)
        return -1;
    const int length = __builtin_ctzll(lineEnds);
    if (length == 63)
        return -1; // bit 63 must stay clear for the runs' carries
    const quint64 inLine = (quint64(1) << length) - 1;
    return plainlyDecodable(high & inLine, common & inLine) ? length : -1;
#else
    (void)data;
    return -1;
#endif
}
