#include "RowOrigins.h"

#include "ByteScan.h"
#include "TextFile.h"

#include <QFileInfo>

#include <algorithm>

void RowOrigins::Numbering::add(qsizetype line, qsizetype row)
{
    if (row != this->row(line))
        m_jumps.push_back({line, row});
}

RowOrigins::Numbering RowOrigins::Numbering::ofRows(std::span<const qsizetype> rows)
{
    Numbering numbering;
    for (size_t k = 0; k < rows.size(); ++k)
        numbering.add(qsizetype(k), rows[k]);
    return numbering;
}

qsizetype RowOrigins::Numbering::row(qsizetype line) const
{
    const auto after =
        std::upper_bound(m_jumps.begin(), m_jumps.end(), line, [](qsizetype l, const Jump &j) { return l < j.line; });
    if (after == m_jumps.begin())
        return line + 1;
    const Jump &jump = *(after - 1);
    return jump.row + (line - jump.line);
}

namespace {

// Calls take(blank) for each line of 8-bit text (GB18030, UTF-8), ends as SourceText has them.
template <typename Take> void eachByteLine(QByteArrayView bytes, Take take)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    while (start < size) {
        const qsizetype end = ByteScan::lineEnd(data, start, size);
        bool blank = true;
        for (qsizetype i = start; i < end && blank; ++i)
            blank = data[i] == ' ';
        take(blank);
        if (end >= size)
            break;
        start = end + (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n' ? 2 : 1);
    }
}

template <typename Take> void eachUtf16Line(QByteArrayView bytes, bool bigEndian, Take take)
{
    const qsizetype units = bytes.size() / 2;
    const auto unit = [&](qsizetype i) {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return char16_t(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    qsizetype i = 0;
    while (i < units) {
        bool blank = true;
        while (i < units && unit(i) != u'\r' && unit(i) != u'\n') {
            blank = blank && unit(i) == u' ';
            ++i;
        }
        take(blank);
        if (i >= units)
            break;
        i += unit(i) == u'\r' && i + 1 < units && unit(i + 1) == u'\n' ? 2 : 1;
    }
}

} // namespace

RowOrigins::Numbering RowOrigins::Numbering::ofFile(const QString &path)
{
    QByteArray bytes;
    std::shared_ptr<const void> owner;
    QString error;
    if (!SourceText::readFileOrMap(path, &bytes, &owner, &error))
        return Numbering();
    return ofText(bytes, SourceText::resolve(bytes, SourceText::Choice::Auto));
}

RowOrigins::Numbering RowOrigins::Numbering::ofText(QByteArrayView bytes, const SourceText::Verdict &verdict)
{
    Numbering numbering;
    qsizetype fileLine = 0;
    qsizetype kept = 0;
    const auto take = [&](bool blank) {
        ++fileLine;
        if (!blank)
            numbering.add(kept++, fileLine);
    };
    const QByteArrayView text = bytes.sliced(std::min(verdict.bomLength, bytes.size()));
    switch (verdict.encoding) {
    case SourceText::Encoding::Utf16Le:
        eachUtf16Line(text, false, take);
        break;
    case SourceText::Encoding::Utf16Be:
        eachUtf16Line(text, true, take);
        break;
    default:
        // CR and LF are never part of a multi-byte character in GB18030 or UTF-8.
        eachByteLine(text, take);
        break;
    }
    return numbering;
}

void RowOrigins::add(const QString &path, qsizetype lines, Numbering numbering)
{
    m_sources.push_back(Source{path, m_total, lines, std::move(numbering)});
    m_total += lines;
}

std::vector<RowOrigins::Origin> RowOrigins::origins(const EncodedLines &list,
                                                    std::span<const qsizetype> positions) const
{
    std::vector<Origin> result(positions.size());
    places(list, positions, [&](size_t k, const Place &place) {
        result[k] = Origin{place.source >= 0 ? path(place.source) : QString(), place.row, place.order};
    });
    return result;
}

void RowOrigins::places(const EncodedLines &list, std::span<const qsizetype> positions,
                        const std::function<void(size_t k, const Place &place)> &take) const
{
    const qsizetype size = list.size();
    const char *base = list.buffer().constData();
    const auto offset = [&](qsizetype i) { return quint64(list.bytes(i).data() - base); };

    // The place of each asked line in the appended order: its position while the list is in
    // that order, else its offset's rank among all the list's offsets.
    bool inOrder = true;
    for (qsizetype i = 1; i < size && inOrder; ++i)
        inOrder = offset(i - 1) < offset(i);
    std::vector<quint64> asked;
    std::vector<qsizetype> below;
    if (!inOrder) {
        asked.reserve(positions.size());
        for (qsizetype p : positions)
            asked.push_back(offset(p));
        std::sort(asked.begin(), asked.end());
        asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
        // below[j]: lines whose offset is below asked[j], from a count of where each line falls.
        below.assign(asked.size() + 1, 0);
        for (qsizetype i = 0; i < size; ++i)
            ++below[size_t(std::upper_bound(asked.begin(), asked.end(), offset(i)) - asked.begin())];
        qsizetype sum = 0;
        for (qsizetype &count : below) {
            sum += count;
            count = sum;
        }
    }
    const auto orderOf = [&](qsizetype position) {
        if (inOrder)
            return position;
        return below[size_t(std::lower_bound(asked.begin(), asked.end(), offset(position)) - asked.begin())];
    };
    // Lines added without their origin: none is named rather than a wrong one.
    const bool named = m_total == size;
    for (size_t k = 0; k < positions.size(); ++k) {
        Place place;
        place.order = orderOf(positions[k]);
        const auto after = std::upper_bound(m_sources.begin(), m_sources.end(), place.order,
                                            [](qsizetype order, const Source &s) { return order < s.first; });
        const qsizetype line = after == m_sources.begin() ? 0 : place.order - (after - 1)->first;
        if (named && after != m_sources.begin() && line < (after - 1)->lines) {
            const Source &source = *(after - 1);
            place.source = qint32(&source - m_sources.data());
            place.row = source.numbering.row(line);
        }
        take(k, place);
    }
}

QString RowOrigins::name(const Origin &origin)
{
    return QStringLiteral("文件“%1”第%2行").arg(QFileInfo(origin.path).fileName()).arg(origin.row);
}
