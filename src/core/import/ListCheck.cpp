#include "ListCheck.h"

#include "ChineseIdNumber.h"
#include "Gb18030Decoder.h"
#include "TextFile.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

bool isPrivateUse(char32_t c)
{
    return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000;
}

// The name and ID pieces of an applicant record line, as DrawDataFiles::applicant
// takes them (the line trimmed of spaces, pieces at "="), without copying them.
struct RecordPieces
{
    explicit RecordPieces(QStringView line)
    {
        const QStringView trimmed = TextFile::trimSpaces(line);
        const qsizetype first = trimmed.indexOf(u'=');
        if (first < 0) {
            name = trimmed;
            complete = false;
            return;
        }
        name = trimmed.first(first);
        const qsizetype second = trimmed.indexOf(u'=', first + 1);
        idNumber = second < 0 ? trimmed.sliced(first + 1) : trimmed.sliced(first + 1, second - first - 1);
        complete = second >= 0;
        if (complete) {
            const qsizetype third = trimmed.indexOf(u'=', second + 1);
            community = third < 0 ? trimmed.sliced(second + 1) : trimmed.sliced(second + 1, third - second - 1);
        }
    }
    QStringView name;
    QStringView idNumber;
    QStringView community;
    bool complete = true;
};

// ID numbers of the usual forms (17 digits and a check character, or 15 digits) as one
// integer, so a list of a million is hashed without a string each. The check character
// x counts as X, as ChineseIdNumber::comparable has it.
bool numericId(QStringView id, quint64 *key)
{
    const qsizetype size = id.size();
    if (size != 18 && size != 15)
        return false;
    quint64 value = 0;
    for (qsizetype i = 0; i < 17 && i < size; ++i) {
        const char16_t c = id[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    if (size == 15) {
        *key = value | (quint64(1) << 63);
        return true;
    }
    const char16_t last = id[17].unicode();
    if (last >= u'0' && last <= u'9')
        value = value * 11 + (last - u'0');
    else if (last == u'X' || last == u'x')
        value = value * 11 + 10;
    else
        return false;
    *key = value; // below 1.1e18: never the bit of the 15-digit form
    return true;
}

// A key and the position it stands at (a row, or a line of the other groups, of far fewer than
// 2^32), packed to 12 bytes: two arrays of them for every row are the check's largest.
#pragma pack(push, 4)
struct Keyed
{
    quint64 key;
    quint32 position;
};
#pragma pack(pop)
static_assert(sizeof(Keyed) == 12);

// Sorts by key, equal keys kept in the order they came in: a stable radix sort, 11 bits a
// pass. The entries are made in position order, so equal keys stand together with the first
// occurrence first. Flat arrays walked in order are what keep a check of a million rows fast:
// a hash table of that size misses the cache on every row.
template <typename Entry, typename KeyOf> void sortByKey(std::vector<Entry> &entries, KeyOf keyOf)
{
    // 2,048 places to scatter to stay in the cache.
    constexpr int kDigitBits = 11;
    std::vector<Entry> sorted(entries.size());
    std::vector<size_t> starts(size_t(1) << kDigitBits);
    for (int shift = 0; shift < 64; shift += kDigitBits) {
        const auto digit = [shift, &keyOf](const Entry &entry) {
            return size_t(keyOf(entry) >> shift) & ((size_t(1) << kDigitBits) - 1);
        };
        std::fill(starts.begin(), starts.end(), 0);
        for (const Entry &entry : entries)
            ++starts[digit(entry)];
        if (entries.empty() || starts[digit(entries.front())] == entries.size())
            continue; // every key has the same digit here
        size_t start = 0;
        for (size_t &count : starts)
            start += std::exchange(count, start);
        for (const Entry &entry : entries)
            sorted[starts[digit(entry)]++] = entry;
        entries.swap(sorted);
    }
}

void sortByKey(std::vector<Keyed> &entries)
{
    sortByKey(entries, [](const Keyed &entry) { return entry.key; });
}

} // namespace

bool ListCheck::looksMisdecoded(QStringView text)
{
    // Walked in UTF-16 units, no copy: a lone surrogate counts as the U+FFFD it decodes to.
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            continue;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
                if (isPrivateUse(QChar::surrogateToUcs4(c, text[i + 1].unicode())))
                    return true;
                ++i;
                continue;
            }
            return true;
        }
        if (QChar::isLowSurrogate(c) || c == 0xFFFD || isPrivateUse(c) || c <= 0x9F)
            return true;
    }
    return false;
}

bool ListCheck::looksMisdecodedName(QStringView text)
{
    return text.contains(u'?') || text.contains(QChar(0xFF1F)) || looksMisdecoded(text);
}

QString ListCheck::kindName(Kind kind)
{
    switch (kind) {
    case Kind::DuplicateId:
        return QStringLiteral("本组重复身份证号");
    case Kind::IdInOtherGroup:
        return QStringLiteral("与其他组重复的身份证号");
    case Kind::BadId:
        return QStringLiteral("身份证号校验不通过");
    case Kind::RoundedId:
        return QStringLiteral("身份证号疑被表格取整");
    case Kind::EmptyName:
        return QStringLiteral("姓名为空");
    case Kind::EmptyId:
        return QStringLiteral("身份证号为空");
    case Kind::IncompleteRecord:
        return QStringLiteral("记录不完整");
    case Kind::MisdecodedText:
        return QStringLiteral("疑似乱码");
    case Kind::DuplicateHouse:
        return QStringLiteral("重复房屋编号");
    }
    return QString();
}

bool ListCheck::Report::hasDuplicateIds() const
{
    return count(Kind::DuplicateId) > 0 || count(Kind::IdInOtherGroup) > 0;
}

qsizetype ListCheck::Report::count(Kind kind) const
{
    return std::count_if(findings.begin(), findings.end(), [kind](const Finding &f) { return f.kind == kind; });
}

QStringList ListCheck::Report::lines() const
{
    std::vector<qsizetype> sorted(size_t(findings.size()));
    for (qsizetype i = 0; i < findings.size(); ++i)
        sorted[size_t(i)] = i;
    // In the order the lines were appended: files in turn, each in its rows (by position where
    // the rows' files are not known).
    const auto key = [this](qsizetype i) {
        const Finding &f = findings.at(i);
        return std::tuple(f.house, f.source, f.sourceRow, f.row);
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&key](qsizetype a, qsizetype b) { return key(a) < key(b); });
    QStringList result;
    result.reserve(findings.size());
    for (const qsizetype i : sorted) {
        const Finding &finding = findings.at(i);
        const QString line = text(finding);
        result.append((finding.house ? QStringLiteral("房源") : QStringLiteral("名单")) +
                      (line.startsWith(u'第') ? QString() : QStringLiteral(" ")) + line);
    }
    return result;
}

QString ListCheck::Report::text(const Finding &f) const
{
    QString line;
    if (sources) {
        const QByteArray &bytes = f.house ? sources->houseBytes : sources->applicantBytes;
        const quint64 offset = f.line >> 24;
        const quint64 length = f.line & ((quint64(1) << 24) - 1);
        if (offset + length <= quint64(bytes.size()))
            (void)Gb18030Decoder::decode(QByteArrayView(bytes.constData() + offset, qsizetype(length)), &line);
    }
    const auto named = [this](qint32 source, quint32 sourceRow, const QString &positional) {
        return sources && source >= 0 && source < sources->paths.size()
                   ? RowOrigins::name({sources->paths.at(source), qsizetype(sourceRow), 0})
                   : positional;
    };
    QString text = named(f.source, f.sourceRow, QStringLiteral("第%1行").arg(f.row));
    static const QString misdecoded = QStringLiteral("：含有疑似乱码的字符，请检查文件的编码");
    if (f.house) {
        text += QStringLiteral("（%1）").arg(QStringView(line).trimmed());
        if (f.kind == Kind::DuplicateHouse)
            text += QStringLiteral("：房屋编号与") + named(f.otherSource, f.otherSourceRow, QStringLiteral("第%1行").arg(f.otherRow)) +
                    QStringLiteral("重复");
        else
            text += misdecoded;
        return text;
    }
    if (f.kind == Kind::IncompleteRecord)
        return text + QStringLiteral("“%1”：不是“姓名=身份证号=所属社区”的格式").arg(line);
    const RecordPieces applicant(line);
    text += QStringLiteral("（%1）").arg(QStringLiteral("%1 %2").arg(applicant.name.toString(), applicant.idNumber.toString()));
    switch (f.kind) {
    case Kind::MisdecodedText:
        return text + misdecoded;
    case Kind::EmptyName:
        return text + QStringLiteral("：姓名为空");
    case Kind::EmptyId:
        return text + QStringLiteral("：身份证号为空");
    case Kind::RoundedId:
        return text + QStringLiteral("：身份证号末三位都是 0，可能是表格程序把以数字保存的身份证号取整（只保留 15 "
                                     "位有效数字）所致，请与原始证件核对");
    case Kind::BadId:
        return text + u'：' + ChineseIdNumber::verdictText(ChineseIdNumber::Verdict(f.verdict));
    case Kind::DuplicateId:
        return text + QStringLiteral("：身份证号与") +
               named(f.otherSource, f.otherSourceRow, QStringLiteral("本名单第%1行").arg(f.otherRow)) +
               QStringLiteral("重复");
    case Kind::IdInOtherGroup: {
        const QString group =
            sources && f.otherSource >= 0 && f.otherSource < sources->groupNames.size() ? sources->groupNames.at(f.otherSource) : QString();
        return text + QStringLiteral("：身份证号已在%1已存名单第%2行").arg(group).arg(f.otherRow);
    }
    case Kind::IncompleteRecord:
    case Kind::DuplicateHouse:
        break;
    }
    return text;
}

QString ListCheck::Report::summary() const
{
    if (findings.isEmpty())
        return QStringLiteral("名单检查未发现问题。");
    QStringList parts;
    for (Kind kind : {Kind::DuplicateId, Kind::IdInOtherGroup, Kind::BadId, Kind::RoundedId, Kind::EmptyName,
                      Kind::EmptyId, Kind::IncompleteRecord, Kind::MisdecodedText, Kind::DuplicateHouse}) {
        if (const qsizetype n = count(kind))
            parts.append(QStringLiteral("%1 %2 处").arg(kindName(kind)).arg(n));
    }
    return QStringLiteral("名单检查发现 %1 个问题：%2。").arg(findings.size()).arg(parts.join(QStringLiteral("，")));
}

ListCheck::Report ListCheck::check(const QStringList &applicantLines, const QStringList &houseLines,
                                   const QList<OtherList> &otherGroups, QDate today)
{
    return check(EncodedLines::fromLines(applicantLines), EncodedLines::fromLines(houseLines), otherGroups, today);
}

ListCheck::Report ListCheck::check(const EncodedLines &applicantLines, const EncodedLines &houseLines,
                                   const QList<OtherList> &otherGroups, QDate today)
{
    return check(applicantLines, houseLines, otherGroups, Origins(), today);
}

namespace {

// Names the rows of the findings of one list, and the first rows of its duplicates, by their
// files and rows (paths from firstPath on in the report's sources). A file's rows never
// reach 2^32.
void nameRows(QList<ListCheck::Finding> &findings, qsizetype from, const EncodedLines &lines,
              const RowOrigins &origins, qint32 firstPath)
{
    const auto duplicate = [](const ListCheck::Finding &f) {
        return f.kind == ListCheck::Kind::DuplicateId || f.kind == ListCheck::Kind::DuplicateHouse;
    };
    ListCheck::Finding *const all = findings.data(); // detached once, not per finding
    // A slice of findings at a time: the positions asked are held three times over while they
    // are ranked, and a million findings name two million rows.
    constexpr qsizetype kSlice = qsizetype(1) << 18;
    std::vector<qsizetype> positions;
    for (qsizetype begin = from; begin < findings.size(); begin += kSlice) {
        const qsizetype end = std::min(findings.size(), begin + kSlice);
        positions.clear();
        positions.reserve(size_t(end - begin) * 2);
        for (qsizetype f = begin; f < end; ++f) {
            const ListCheck::Finding &finding = all[f];
            positions.push_back(finding.row - 1);
            positions.push_back(duplicate(finding) ? finding.otherRow - 1 : finding.row - 1);
        }
        ListCheck::Finding *const first = all + begin;
        origins.places(lines, positions, [&](size_t k, const RowOrigins::Place &place) {
            ListCheck::Finding &finding = first[k / 2];
            const qint32 source = place.source >= 0 ? firstPath + place.source : -1;
            if (k % 2 == 0) {
                finding.source = source;
                finding.sourceRow = quint32(place.row);
            } else if (duplicate(finding)) {
                finding.otherSource = source;
                finding.otherSourceRow = quint32(place.row);
            }
        });
    }
}

// A row whose ID number stood before it (firstRow, 1-based; 0: none) or is in another group's
// list (elsewhere, an ordinal over those lists; -1: none). Only such rows are kept, so a clean
// list of millions holds no array per row.
struct Mark
{
    qsizetype position;
    qsizetype firstRow;
    qsizetype elsewhere;
};

} // namespace

// The lines are decoded one at a time as the passes reach them: a million-line list is never
// held as strings, and the findings are numbers until they are shown.
ListCheck::Report ListCheck::check(const EncodedLines &applicantLines, const EncodedLines &houseLines,
                                   const QList<OtherList> &otherGroups, const Origins &origins, QDate today)
{
    Report report;
    auto sources = std::make_shared<Sources>();
    sources->applicantBytes = applicantLines.buffer();
    sources->applicantOwner = applicantLines.bufferOwner();
    sources->houseBytes = houseLines.buffer();
    sources->houseOwner = houseLines.bufferOwner();
    for (const OtherList &other : otherGroups)
        sources->groupNames.append(other.groupName);
    const qint32 firstHousePath = origins.applicants ? origins.applicants->sourceCount() : 0;
    for (const RowOrigins *list : {origins.applicants, origins.houses}) {
        for (qint32 s = 0; list && s < list->sourceCount(); ++s)
            sources->paths.append(list->path(s));
    }
    report.sources = sources;

    const auto lineOf = [](const EncodedLines &lines, qsizetype i, Finding &finding) {
        const QByteArrayView bytes = lines.bytes(i); // at most EncodedLines::MaxLineBytes: 24 bits
        finding.line = quint64(bytes.data() - lines.buffer().constData()) << 24 | quint64(bytes.size());
    };
    const auto add = [&](Kind kind, bool house, qsizetype row, qsizetype otherRow = 0, quint8 verdict = 0,
                         qint32 otherSource = -1) {
        Finding finding;
        finding.kind = kind;
        finding.house = house;
        finding.row = row;
        finding.otherRow = otherRow;
        finding.otherSource = otherSource;
        finding.verdict = verdict;
        lineOf(house ? houseLines : applicantLines, row - 1, finding);
        report.findings.append(finding);
    };
    const qsizetype rows = applicantLines.size();

    // 1. The ID numbers, in the comparable form: the usual ones as integers in flat arrays,
    // the odd ones (rare) in hash tables as text. A line of the other groups is numbered
    // through all of them ("ordinal"), so the first occurrence is the one found.
    std::vector<qsizetype> groupStart; // the first ordinal of each other group
    std::vector<Mark> marks;
    {
        std::vector<Keyed> otherNumbers;
        QHash<QString, qsizetype> otherTexts;
        qsizetype ordinal = 0;
        for (const OtherList &other : otherGroups) {
            groupStart.push_back(ordinal);
            otherNumbers.reserve(otherNumbers.size() + size_t(other.lines.size()));
            for (qsizetype i = 0; i < other.lines.size(); ++i) {
                const QString line = other.lines.at(i);
                const QStringView id = RecordPieces(line).idNumber;
                quint64 key = 0;
                if (numericId(id, &key))
                    otherNumbers.push_back({key, quint32(ordinal)});
                else if (!id.isEmpty() && !otherTexts.contains(ChineseIdNumber::comparable(id)))
                    otherTexts.insert(ChineseIdNumber::comparable(id), ordinal);
                ++ordinal;
            }
        }
        sortByKey(otherNumbers);

        std::vector<Keyed> ownNumbers;
        ownNumbers.reserve(size_t(rows));
        QHash<QString, qsizetype> ownTexts;
        for (qsizetype i = 0; i < rows; ++i) {
            const QString line = applicantLines.at(i);
            const RecordPieces applicant(line);
            if (!applicant.complete)
                continue;
            const QStringView id = applicant.idNumber.trimmed();
            quint64 key = 0;
            if (numericId(id, &key)) {
                ownNumbers.push_back({key, quint32(i)});
            } else if (!id.isEmpty()) {
                const QString text = ChineseIdNumber::comparable(id);
                const auto first = ownTexts.constFind(text);
                const qsizetype firstRow = first != ownTexts.constEnd() ? *first + 1 : 0;
                if (!firstRow)
                    ownTexts.insert(text, i);
                const qsizetype elsewhere = otherTexts.value(text, -1);
                if (firstRow || elsewhere >= 0)
                    marks.push_back({i, firstRow, elsewhere});
            }
        }
        sortByKey(ownNumbers);
        auto other = otherNumbers.cbegin();
        for (auto run = ownNumbers.cbegin(); run != ownNumbers.cend();) {
            auto end = run;
            while (end != ownNumbers.cend() && end->key == run->key)
                ++end;
            while (other != otherNumbers.cend() && other->key < run->key)
                ++other;
            const qsizetype found = other != otherNumbers.cend() && other->key == run->key ? qsizetype(other->position) : -1;
            for (auto entry = run; entry != end; ++entry) {
                const qsizetype firstRow = entry != run ? qsizetype(run->position) + 1 : 0;
                if (firstRow || found >= 0)
                    marks.push_back({entry->position, firstRow, found});
            }
            run = end;
        }
    }
    std::sort(marks.begin(), marks.end(), [](const Mark &a, const Mark &b) { return a.position < b.position; });

    // The file line of another group's record, counted only for a group that has a finding.
    std::vector<std::optional<RowOrigins::Numbering>> numbered(size_t(otherGroups.size()));
    const auto place = [&](qsizetype at) {
        const qsizetype g = std::upper_bound(groupStart.begin(), groupStart.end(), at) - groupStart.begin() - 1;
        const OtherList &list = otherGroups.at(g);
        const qsizetype i = at - groupStart[size_t(g)];
        if (!list.lineNumbers.isEmpty() || list.path.isEmpty())
            return std::pair(qint32(g), i < list.lineNumbers.size() ? list.lineNumbers.at(i) : i + 1);
        std::optional<RowOrigins::Numbering> &numbering = numbered[size_t(g)];
        if (!numbering)
            numbering = RowOrigins::Numbering::ofFile(list.path);
        return std::pair(qint32(g), numbering->row(i));
    };

    // 2. The findings, row by row.
    auto mark = marks.cbegin();
    for (qsizetype i = 0; i < rows; ++i) {
        const qsizetype row = i + 1;
        const QString line = applicantLines.at(i);
        const RecordPieces applicant(line);
        if (looksMisdecoded(line) || looksMisdecodedName(applicant.name) || looksMisdecodedName(applicant.community))
            add(Kind::MisdecodedText, false, row);
        if (!applicant.complete) {
            add(Kind::IncompleteRecord, false, row);
            continue;
        }
        if (applicant.name.trimmed().isEmpty())
            add(Kind::EmptyName, false, row);
        const QStringView id = applicant.idNumber.trimmed();
        if (id.isEmpty()) {
            add(Kind::EmptyId, false, row);
            continue;
        }
        const ChineseIdNumber::Verdict verdict = ChineseIdNumber::check(id, today);
        if (ChineseIdNumber::looksRounded(id))
            add(Kind::RoundedId, false, row);
        else if (verdict != ChineseIdNumber::Verdict::Valid)
            add(Kind::BadId, false, row, 0, quint8(verdict));
        while (mark != marks.cend() && mark->position < i)
            ++mark;
        if (mark == marks.cend() || mark->position != i)
            continue;
        if (mark->firstRow)
            add(Kind::DuplicateId, false, row, mark->firstRow);
        if (mark->elsewhere >= 0) {
            const auto [group, fileLine] = place(mark->elsewhere);
            add(Kind::IdInOtherGroup, false, row, fileLine, 0, group);
        }
    }
    marks = std::vector<Mark>();

    if (origins.applicants)
        nameRows(report.findings, 0, applicantLines, *origins.applicants, 0);
    const qsizetype houseFindingsFrom = report.findings.size();

    // 3. The house numbers, by a hash of each as it stands in its line; rows of equal hash are
    // compared as text, so a collision never makes a duplicate. Only the rows of a house that
    // stood before them are kept: (position, first row).
    // One word a row, the hash of its house above its position (a list of 2^32 rows is far
    // beyond any draw): sorted, equal hashes stand in position order. The words of the rows
    // that repeat a house, (first row, position), are then written over the front of the same
    // array, so no second one grows beside it.
    std::vector<quint64> repeated;
    {
        std::vector<quint64> &houses = repeated;
        houses.reserve(size_t(houseLines.size()));
        for (qsizetype i = 0; i < houseLines.size(); ++i) // hashed before the line goes
            houses.push_back(quint64(quint32(qHash(QStringView(houseLines.at(i)).trimmed()))) << 32 | quint32(i));
        sortByKey(houses, [](quint64 word) { return word; });
        const auto positionOf = [](quint64 word) { return qsizetype(word & 0xffffffffu); };
        size_t kept = 0; // never past the entry being read
        std::vector<qsizetype> run;
        for (size_t begin = 0; begin < houses.size();) {
            size_t end = begin;
            while (end < houses.size() && houses[end] >> 32 == houses[begin] >> 32)
                ++end;
            // The run's positions, read before its words are written over.
            run.clear();
            for (size_t e = begin; end - begin > 1 && e < end; ++e)
                run.push_back(positionOf(houses[e]));
            for (size_t e = 1; e < run.size(); ++e) {
                const QString line = houseLines.at(run[e]);
                const QStringView house = QStringView(line).trimmed();
                for (size_t earlier = 0; earlier != e; ++earlier)
                    if (QStringView(houseLines.at(run[earlier])).trimmed() == house) {
                        houses[kept++] = quint64(run[earlier] + 1) << 32 | quint32(run[e]);
                        break;
                    }
            }
            begin = end;
        }
        houses.resize(kept);
        houses.shrink_to_fit();
    }
    // By position.
    sortByKey(repeated, [](quint64 word) { return word & 0xffffffffu; });
    auto repeat = repeated.cbegin();
    for (qsizetype i = 0; i < houseLines.size(); ++i) {
        const qsizetype row = i + 1;
        if (looksMisdecodedName(QStringView(houseLines.at(i)).trimmed()))
            add(Kind::MisdecodedText, true, row);
        if (repeat != repeated.cend() && qsizetype(*repeat & 0xffffffffu) == i)
            add(Kind::DuplicateHouse, true, row, qsizetype(*repeat++ >> 32));
    }
    repeated = {};
    if (origins.houses)
        nameRows(report.findings, houseFindingsFrom, houseLines, *origins.houses, firstHousePath);
    // Not squeezed: QList's squeeze copies into a new block, a million findings held twice at
    // the peak, while the unused capacity at the end is never touched and so never resident.
    return report;
}

std::vector<qsizetype> ListCheck::roundedIds(const EncodedLines &applicantLines, qsizetype from)
{
    std::vector<qsizetype> found;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < applicantLines.size(); ++i) {
        // "=" and digits are never part of a multi-byte GB18030 character.
        const QByteArrayView line = EncodedLines::trimmedSpaces(applicantLines.bytes(i));
        const qsizetype first = line.indexOf('=');
        const qsizetype second = first < 0 ? -1 : line.indexOf('=', first + 1);
        if (second < 0)
            continue;
        const QByteArrayView id = EncodedLines::trimmedSpaces(line.sliced(first + 1, second - first - 1));
        if (id.size() == 18 && id.endsWith("000") &&
            std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
            found.push_back(i);
    }
    return found;
}

QString ListCheck::roundedIdQuestion(const EncodedLines &applicantLines, qsizetype from, const RowOrigins &origins)
{
    const std::vector<qsizetype> found = roundedIds(applicantLines, from);
    if (found.empty())
        return QString();
    const qsizetype first = found.front();
    const std::vector<RowOrigins::Origin> named = origins.origins(applicantLines, std::span(&first, 1));
    const QString where =
        named.front().known() ? RowOrigins::name(named.front()) : QStringLiteral("第%1行").arg(first - from + 1);
    const QString id = QString::fromLatin1(
        EncodedLines::trimmedSpaces(applicantLines.bytes(first)).toByteArray().split('=').value(1).trimmed());
    return QStringLiteral("%1的身份证号“%2”末三位都是 0%3。\n"
                          "表格程序只保留 15 位有效数字：以数字保存的身份证号，后几位会变成 0，"
                          "而且看不出来。请在表格中把身份证号列设为文本格式、按原始证件重新填写后再导入。\n\n"
                          "仍要导入这个文件吗？")
        .arg(where, id, found.size() > 1 ? QStringLiteral("（这样的身份证号共 %1 个）").arg(found.size()) : QString());
}

QList<ListCheck::OtherList> ListCheck::otherGroupLists(const DrawDataFiles &files, const QStringList &groupNames,
                                                       const QString &currentGroup, QString *error)
{
    QList<OtherList> lists;
    QStringList problems;
    for (const QString &group : groupNames) {
        if (group.isEmpty() || group == currentGroup)
            continue;
        const QString path = files.applicantListPath(group);
        if (!DrawDataFiles::exists(path))
            continue;
        DrawDataFiles::ListRead read = DrawDataFiles::readList(path);
        if (!read.ok()) {
            problems.append(read.error);
            continue;
        }
        lists.append(OtherList{group, std::move(read.lines), {}, path});
    }
    if (error)
        *error = problems.join(u'\n');
    return lists;
}
