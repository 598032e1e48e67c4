#include "Gb18030Encoder.h"

#include <QString>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

const char *const kGb18030 = "GB18030";

// GB18030 has no shift states, so a text's bytes are its characters' bytes one after another.
class Table
{
public:
    Table()
    {
        QString all;
        all.reserve(0x10000);
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (!QChar::isSurrogate(c))
                all.append(QChar(char16_t(c)));
        }
        QStringEncoder encoder(kGb18030, QStringEncoder::Flag::Stateless);
        const QByteArray bytes = encoder(all);
        if (encoder.hasError())
            return;
        const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
        qsizetype at = 0;
        for (const QChar c : std::as_const(all)) {
            if (at >= bytes.size())
                return;
            // A lead byte below 0x80 stands alone; a second byte of 0x30..0x39 makes four; else two.
            int length = 1;
            if (byte(at) >= 0x80)
                length = (at + 1 < bytes.size() && byte(at + 1) >= 0x30 && byte(at + 1) <= 0x39) ? 4 : 2;
            if (at + length > bytes.size())
                return;
            Entry &entry = m_entries[c.unicode()];
            entry.length = quint8(length);
            std::copy_n(bytes.constData() + at, length, entry.bytes);
            at += length;
        }
        // Any doubt about the split, and the codec does all the work.
        m_ready = at == bytes.size();
    }

    bool ready() const { return m_ready; }

    void append(QByteArray *out, QStringView text) const
    {
        const qsizetype start = out->size();
        out->resize(start + 4 * text.size()); // the most a character can take
        char *write = out->data() + start;
        const QChar *read = text.data();
        const QChar *const end = read + text.size();
        while (read < end) {
            const char16_t unit = read->unicode();
            if (unit < 0x80) {
                *write++ = char(unit);
                ++read;
            } else if (QChar::isSurrogate(unit)) {
                // Characters beyond the BMP (rare name characters) and stray halves: the codec's
                // bytes for the run of surrogates and the character after it, which decides what
                // the codec makes of a stray half.
                const QChar *runEnd = read;
                while (runEnd < end && runEnd->isSurrogate())
                    ++runEnd;
                const qsizetype length = (runEnd - read) + (runEnd < end ? 1 : 0);
                QStringEncoder encoder(kGb18030, QStringEncoder::Flag::Stateless);
                const QByteArray piece = encoder(QStringView(read, length));
                const qsizetype offset = write - out->data();
                out->resize(out->size() + piece.size());
                write = std::copy(piece.begin(), piece.end(), out->data() + offset);
                read += length;
            } else {
                // Four bytes are always stored (there is room for them); the length says how many count.
                const Entry &entry = m_entries[unit];
                std::memcpy(write, entry.bytes, 4);
                write += entry.length;
                ++read;
            }
        }
        out->resize(write - out->data());
    }

private:
    struct Entry
    {
        char bytes[4] = {};
        quint8 length = 0;
    };
    std::array<Entry, 0x10000> m_entries{};
    bool m_ready = false;
};

const Table &table()
{
    static const Table instance;
    return instance;
}

} // namespace

void Gb18030Encoder::append(QByteArray *out, QStringView text)
{
    if (table().ready()) {
        table().append(out, text);
        return;
    }
    QStringEncoder encoder(kGb18030, QStringEncoder::Flag::Stateless);
    out->append(encoder(text));
}
