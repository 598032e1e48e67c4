#include "ListCheck.h"

#include "ChineseIdNumber.h"

#include <QDir>
#include <QHash>

#include <algorithm>

namespace {

bool isPrivateUse(char32_t c)
{
    return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000;
}

QString who(const DrawDataFiles::Applicant &applicant)
{
    return QStringLiteral("%1 %2").arg(applicant.name, applicant.idNumber);
}

} // namespace

bool ListCheck::looksMisdecoded(QStringView text)
{
    for (const char32_t c : text.toUcs4()) {
        if (c == 0xFFFD || isPrivateUse(c) || (c >= 0x80 && c <= 0x9F))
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
    Report report;
    auto add = [&report](Kind kind, bool house, qsizetype row, const QString &text) {
        report.findings.append(Finding{kind, house, row, QStringLiteral("第%1行%2").arg(row).arg(text)});
    };

    // Where each ID number of the other groups stands: "二居室名单第7行".
    QHash<QString, QString> elsewhere;
    for (const OtherList &other : otherGroups)
        for (qsizetype i = 0; i < other.lines.size(); ++i) {
            const QString id = ChineseIdNumber::comparable(DrawDataFiles::applicant(other.lines.at(i)).idNumber);
            if (!id.isEmpty() && !elsewhere.contains(id))
                elsewhere.insert(id, QStringLiteral("%1已存名单第%2行")
                                         .arg(other.groupName)
                                         .arg(i < other.lineNumbers.size() ? other.lineNumbers.at(i) : i + 1));
        }

    QHash<QString, qsizetype> firstRowOfId;
    for (qsizetype i = 0; i < applicantLines.size(); ++i) {
        const qsizetype row = i + 1;
        const DrawDataFiles::Applicant applicant = DrawDataFiles::applicant(applicantLines.at(i));
        const QString shown = QStringLiteral("（%1）").arg(who(applicant));
        if (looksMisdecoded(applicantLines.at(i)))
            add(Kind::MisdecodedText, false, row, shown + QStringLiteral("：含有疑似乱码的字符，请检查文件的编码"));
        if (!applicant.complete) {
            add(Kind::IncompleteRecord, false, row,
                QStringLiteral("“%1”：不是“姓名=身份证号=所属社区”的格式").arg(applicantLines.at(i)));
            continue;
        }
        if (applicant.name.trimmed().isEmpty())
            add(Kind::EmptyName, false, row, shown + QStringLiteral("：姓名为空"));
        const QString id = ChineseIdNumber::comparable(applicant.idNumber.trimmed());
        if (id.isEmpty()) {
            add(Kind::EmptyId, false, row, shown + QStringLiteral("：身份证号为空"));
            continue;
        }
        const ChineseIdNumber::Verdict verdict = ChineseIdNumber::check(id, today);
        if (verdict != ChineseIdNumber::Verdict::Valid)
            add(Kind::BadId, false, row, shown + u'：' + ChineseIdNumber::verdictText(verdict));
        const auto first = firstRowOfId.constFind(id);
        if (first != firstRowOfId.constEnd())
            add(Kind::DuplicateId, false, row, shown + QStringLiteral("：身份证号与本名单第%1行重复").arg(*first));
        else
            firstRowOfId.insert(id, row);
        const auto other = elsewhere.constFind(id);
        if (other != elsewhere.constEnd())
            add(Kind::IdInOtherGroup, false, row, shown + QStringLiteral("：身份证号已在%1").arg(*other));
    }

    QHash<QString, qsizetype> firstRowOfHouse;
    for (qsizetype i = 0; i < houseLines.size(); ++i) {
        const qsizetype row = i + 1;
        const QString house = houseLines.at(i).trimmed();
        const QString shown = QStringLiteral("（%1）").arg(house);
        if (looksMisdecoded(house))
            add(Kind::MisdecodedText, true, row, shown + QStringLiteral("：含有疑似乱码的字符，请检查文件的编码"));
        const auto first = firstRowOfHouse.constFind(house);
        if (first != firstRowOfHouse.constEnd())
            add(Kind::DuplicateHouse, true, row, shown + QStringLiteral("：房屋编号与第%1行重复").arg(*first));
        else
            firstRowOfHouse.insert(house, row);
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
        TextFile::ReadResult read = DrawDataFiles::readLines(path);
        if (!read.ok()) {
            problems.append(read.error);
            continue;
        }
        lists.append(OtherList{group, std::move(read.lines), std::move(read.lineNumbers)});
    }
    if (error)
        *error = problems.join(u'\n');
    return lists;
}
