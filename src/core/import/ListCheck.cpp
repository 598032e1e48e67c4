#include "ListCheck.h"

#include "ChineseIdNumber.h"
#include "TextFile.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <optional>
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
    explicit RecordPieces(const QString &line)
    {
        const QStringView trimmed = TextFile::trimSpaces(QStringView(line));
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
    }
    QStringView name;
    QStringView idNumber;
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

// A key and the position it stands at (a row, or a line of the other groups).
struct Keyed
{
    quint64 key;
    qsizetype position;
};

// Sorts by key, equal keys kept in the order they came in: a stable radix sort, 11 bits a
// pass. The entries are made in position order, so equal keys stand together with the first
// occurrence first. Flat arrays walked in order are what keep a check of a million rows fast:
// a hash table of that size misses the cache on every row.
void sortByKey(std::vector<Keyed> &entries)
{
    // 2,048 places to scatter to stay in the cache.
    constexpr int kDigitBits = 11;
    std::vector<Keyed> sorted(entries.size());
    std::vector<size_t> starts(size_t(1) << kDigitBits);
    for (int shift = 0; shift < 64; shift += kDigitBits) {
        const auto digit = [shift](const Keyed &entry) {
            return size_t(entry.key >> shift) & ((size_t(1) << kDigitBits) - 1);
        };
        std::fill(starts.begin(), starts.end(), 0);
        for (const Keyed &entry : entries)
            ++starts[digit(entry)];
        if (entries.empty() || starts[digit(entries.front())] == entries.size())
            continue; // every key has the same digit here
        size_t start = 0;
        for (size_t &count : starts)
            start += std::exchange(count, start);
        for (const Keyed &entry : entries)
            sorted[starts[digit(entry)]++] = entry;
        entries.swap(sorted);
    }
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

QString ListCheck::kindName(Kind kind)
{
    switch (kind) {
    case Kind::DuplicateId:
        return QStringLiteral("本组重复身份证号");
    case Kind::IdInOtherGroup:
        return QStringLiteral("与其他组重复的身份证号");
    case Kind::BadId:
        return QStringLiteral("身份证号校验不通过");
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
    QList<Finding> sorted = findings;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Finding &a, const Finding &b) {
        return std::pair(a.house, a.row) < std::pair(b.house, b.row);
    });
    QStringList result;
    for (const Finding &finding : sorted)
        result.append((finding.house ? QStringLiteral("房源") : QStringLiteral("名单")) + finding.text);
    return result;
}

QString ListCheck::Report::summary() const
{
    if (findings.isEmpty())
        return QStringLiteral("名单检查未发现问题。");
    QStringList parts;
    for (Kind kind : {Kind::DuplicateId, Kind::IdInOtherGroup, Kind::BadId, Kind::EmptyName, Kind::EmptyId,
                      Kind::IncompleteRecord, Kind::MisdecodedText, Kind::DuplicateHouse}) {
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

// The lines are decoded one at a time as the passes reach them: a million-line list is never
// held as strings.
ListCheck::Report ListCheck::check(const EncodedLines &applicantLines, const EncodedLines &houseLines,
                                   const QList<OtherList> &otherGroups, QDate today)
{
    Report report;
    auto add = [&report](Kind kind, bool house, qsizetype row, const QString &text) {
        report.findings.append(Finding{kind, house, row, QStringLiteral("第%1行%2").arg(row).arg(text)});
    };
    const qsizetype rows = applicantLines.size();

    // 1. The ID numbers, in the comparable form: the usual ones as integers in flat arrays,
    // the odd ones (rare) in hash tables as text. A line of the other groups is numbered
    // through all of them ("ordinal"), so the first occurrence is the one found.
    std::vector<Keyed> otherNumbers;
    QHash<QString, qsizetype> otherTexts;
    std::vector<qsizetype> groupStart; // the first ordinal of each other group
    qsizetype ordinal = 0;
    for (const OtherList &other : otherGroups) {
        groupStart.push_back(ordinal);
        otherNumbers.reserve(otherNumbers.size() + size_t(other.lines.size()));
        for (qsizetype i = 0; i < other.lines.size(); ++i) {
            const QString line = other.lines.at(i);
            const QStringView id = RecordPieces(line).idNumber;
            quint64 key = 0;
            if (numericId(id, &key))
                otherNumbers.push_back({key, ordinal});
            else if (!id.isEmpty() && !otherTexts.contains(ChineseIdNumber::comparable(id)))
                otherTexts.insert(ChineseIdNumber::comparable(id), ordinal);
            ++ordinal;
        }
    }
    sortByKey(otherNumbers);

    // For each row: the row its ID number first stood in (0: none before it), and the ordinal
    // of the other groups' line holding it (-1: none).
    std::vector<qsizetype> firstRow(size_t(rows), 0);
    std::vector<qsizetype> elsewhere(size_t(rows), -1);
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
            ownNumbers.push_back({key, i});
        } else if (!id.isEmpty()) {
            const QString text = ChineseIdNumber::comparable(id);
            const auto first = ownTexts.constFind(text);
            if (first != ownTexts.constEnd())
                firstRow[size_t(i)] = *first + 1;
            else
                ownTexts.insert(text, i);
            elsewhere[size_t(i)] = otherTexts.value(text, -1);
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
        const qsizetype found = other != otherNumbers.cend() && other->key == run->key ? other->position : -1;
        for (auto entry = run; entry != end; ++entry) {
            if (entry != run)
                firstRow[size_t(entry->position)] = run->position + 1;
            elsewhere[size_t(entry->position)] = found;
        }
        run = end;
    }
    // The file line of another group's record, counted only for a group that has a finding.
    std::vector<std::optional<QList<qsizetype>>> numbered(size_t(otherGroups.size()));
    const auto place = [&](qsizetype at) {
        const qsizetype g = std::upper_bound(groupStart.begin(), groupStart.end(), at) - groupStart.begin() - 1;
        const OtherList &list = otherGroups.at(g);
        std::optional<QList<qsizetype>> &numbers = numbered[size_t(g)];
        if (!numbers)
            numbers = list.lineNumbers.isEmpty() && !list.path.isEmpty()
                          ? TextFile::readRecordLines(list.path, TextFile::Encoding::Detect).lineNumbers
                          : list.lineNumbers;
        const qsizetype i = at - groupStart[size_t(g)];
        return QStringLiteral("%1已存名单第%2行").arg(list.groupName).arg(i < numbers->size() ? numbers->at(i) : i + 1);
    };

    // 2. The findings, row by row.
    for (qsizetype i = 0; i < rows; ++i) {
        const qsizetype row = i + 1;
        const QString line = applicantLines.at(i);
        const RecordPieces applicant(line);
        const auto shown = [&applicant] {
            return QStringLiteral("（%1）").arg(
                QStringLiteral("%1 %2").arg(applicant.name.toString(), applicant.idNumber.toString()));
        };
        if (looksMisdecoded(line))
            add(Kind::MisdecodedText, false, row, shown() + QStringLiteral("：含有疑似乱码的字符，请检查文件的编码"));
        if (!applicant.complete) {
            add(Kind::IncompleteRecord, false, row,
                QStringLiteral("“%1”：不是“姓名=身份证号=所属社区”的格式").arg(line));
            continue;
        }
        if (applicant.name.trimmed().isEmpty())
            add(Kind::EmptyName, false, row, shown() + QStringLiteral("：姓名为空"));
        const QStringView id = applicant.idNumber.trimmed();
        if (id.isEmpty()) {
            add(Kind::EmptyId, false, row, shown() + QStringLiteral("：身份证号为空"));
            continue;
        }
        const ChineseIdNumber::Verdict verdict = ChineseIdNumber::check(id, today);
        if (verdict != ChineseIdNumber::Verdict::Valid)
            add(Kind::BadId, false, row, shown() + u'：' + ChineseIdNumber::verdictText(verdict));
        if (const qsizetype first = firstRow[size_t(i)])
            add(Kind::DuplicateId, false, row, shown() + QStringLiteral("：身份证号与本名单第%1行重复").arg(first));
        if (const qsizetype at = elsewhere[size_t(i)]; at >= 0)
            add(Kind::IdInOtherGroup, false, row, shown() + QStringLiteral("：身份证号已在%1").arg(place(at)));
    }

    // 3. The house numbers, by a hash of each as it stands in its line; rows of equal hash are
    // compared as text, so a collision never makes a duplicate.
    std::vector<Keyed> houses;
    houses.reserve(size_t(houseLines.size()));
    for (qsizetype i = 0; i < houseLines.size(); ++i)
        houses.push_back({quint64(qHash(QStringView(houseLines.at(i)).trimmed())), i}); // hashed before the line goes
    sortByKey(houses);
    std::vector<qsizetype> firstHouseRow(size_t(houseLines.size()), 0);
    for (auto run = houses.cbegin(); run != houses.cend();) {
        auto end = run;
        while (end != houses.cend() && end->key == run->key)
            ++end;
        for (auto entry = run + 1; entry < end; ++entry) {
            const QString line = houseLines.at(entry->position);
            const QStringView house = QStringView(line).trimmed();
            for (auto earlier = run; earlier != entry; ++earlier)
                if (QStringView(houseLines.at(earlier->position)).trimmed() == house) {
                    firstHouseRow[size_t(entry->position)] = earlier->position + 1;
                    break;
                }
        }
        run = end;
    }
    for (qsizetype i = 0; i < houseLines.size(); ++i) {
        const qsizetype row = i + 1;
        const QString line = houseLines.at(i);
        const QStringView house = QStringView(line).trimmed();
        const auto shown = [house] { return QStringLiteral("（%1）").arg(house); };
        if (looksMisdecoded(house))
            add(Kind::MisdecodedText, true, row, shown() + QStringLiteral("：含有疑似乱码的字符，请检查文件的编码"));
        if (const qsizetype first = firstHouseRow[size_t(i)])
            add(Kind::DuplicateHouse, true, row, shown() + QStringLiteral("：房屋编号与第%1行重复").arg(first));
    }
    return report;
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
