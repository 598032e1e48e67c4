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
    QList<Finding> sorted = findings;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Finding &a, const Finding &b) {
        return std::pair(a.house, a.order) < std::pair(b.house, b.order);
    });
    QStringList result;
    for (const Finding &finding : sorted)
        result.append((finding.house ? QStringLiteral("房源") : QStringLiteral("名单")) +
                      (finding.text.startsWith(u'第') ? QString() : QStringLiteral(" ")) + finding.text);
    return result;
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

// A second row of the same list that a finding names (the first of a duplicate), and the
// text after it.
struct OtherRow
{
    qsizetype position = -1; // -1: none
    QString tail;
};

// Names the rows of the findings of one list, by their files and rows where origins are known,
// else by their positions ("第5行"), and sets their order.
void nameRows(QList<ListCheck::Finding> &findings, qsizetype from, const std::vector<OtherRow> &others,
              const EncodedLines &lines, const RowOrigins *origins)
{
    std::vector<qsizetype> positions;
    positions.reserve(size_t(findings.size() - from) * 2);
    for (qsizetype f = from; f < findings.size(); ++f) {
        const qsizetype other = others[size_t(f - from)].position;
        positions.push_back(findings[f].row - 1);
        positions.push_back(other >= 0 ? other : findings[f].row - 1);
    }
    std::vector<RowOrigins::Origin> named;
    if (origins)
        named = origins->origins(lines, positions);
    const auto name = [&](size_t k, const QString &positional) {
        return k < named.size() && named[k].known() ? RowOrigins::name(named[k]) : positional;
    };
    for (qsizetype f = from; f < findings.size(); ++f) {
        ListCheck::Finding &finding = findings[f];
        const size_t k = size_t(f - from) * 2;
        finding.order = k < named.size() ? named[k].order : finding.row - 1;
        QString text = name(k, QStringLiteral("第%1行").arg(finding.row)) + finding.text;
        const OtherRow &other = others[size_t(f - from)];
        if (other.position >= 0) {
            const QString positional = finding.house ? QStringLiteral("第%1行").arg(other.position + 1)
                                                     : QStringLiteral("本名单第%1行").arg(other.position + 1);
            text += name(k + 1, positional) + other.tail;
        }
        finding.text = std::move(text);
    }
}

} // namespace

// The lines are decoded one at a time as the passes reach them: a million-line list is never
// held as strings.
ListCheck::Report ListCheck::check(const EncodedLines &applicantLines, const EncodedLines &houseLines,
                                   const QList<OtherList> &otherGroups, const Origins &origins, QDate today)
{
    Report report;
    // The second row a finding names (-1: none), by finding; the rows are named once all are found.
    std::vector<OtherRow> otherRows;
    auto add = [&](Kind kind, bool house, qsizetype row, const QString &text, OtherRow otherRow = {}) {
        report.findings.append(Finding{kind, house, row, text, row - 1});
        otherRows.push_back(std::move(otherRow));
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
        if (looksMisdecoded(line) || looksMisdecodedName(applicant.name) || looksMisdecodedName(applicant.community))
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
        if (ChineseIdNumber::looksRounded(id))
            add(Kind::RoundedId, false, row,
                shown() + QStringLiteral("：身份证号末三位都是 0，可能是表格程序把以数字保存的身份证号取整（只保留 15 "
                                         "位有效数字）所致，请与原始证件核对"));
        else if (verdict != ChineseIdNumber::Verdict::Valid)
            add(Kind::BadId, false, row, shown() + u'：' + ChineseIdNumber::verdictText(verdict));
        if (const qsizetype first = firstRow[size_t(i)])
            add(Kind::DuplicateId, false, row, shown() + QStringLiteral("：身份证号与"),
                {first - 1, QStringLiteral("重复")});
        if (const qsizetype at = elsewhere[size_t(i)]; at >= 0)
            add(Kind::IdInOtherGroup, false, row, shown() + QStringLiteral("：身份证号已在%1").arg(place(at)));
    }

    nameRows(report.findings, 0, otherRows, applicantLines, origins.applicants);
    const qsizetype houseFindingsFrom = report.findings.size();
    otherRows.clear();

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
        if (looksMisdecodedName(house))
            add(Kind::MisdecodedText, true, row, shown() + QStringLiteral("：含有疑似乱码的字符，请检查文件的编码"));
        if (const qsizetype first = firstHouseRow[size_t(i)])
            add(Kind::DuplicateHouse, true, row, shown() + QStringLiteral("：房屋编号与"),
                {first - 1, QStringLiteral("重复")});
    }
    nameRows(report.findings, houseFindingsFrom, otherRows, houseLines, origins.houses);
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
