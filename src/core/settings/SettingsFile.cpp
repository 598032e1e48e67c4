#include "SettingsFile.h"

#include "GroupNameCheck.h"
#include "TextFile.h"

#include <QDir>
#include <QLocale>

#include <cmath>
#include <limits>

namespace {

constexpr int kLineCount = 7;
// Line 8 is read when present; a file of seven lines keeps its meaning, and masked IDs.
constexpr int kProjectorIdsLine = 8;

// The text between the first and the second "=" of the trimmed line.
std::optional<QString> valueOf(const QString &line)
{
    const QString trimmed = TextFile::trimSpaces(line);
    const qsizetype first = trimmed.indexOf(u'=');
    if (first < 0)
        return std::nullopt;
    const qsizetype second = trimmed.indexOf(u'=', first + 1);
    return trimmed.mid(first + 1, second < 0 ? -1 : second - first - 1);
}

} // namespace

std::optional<int> SettingsFile::toInteger(const QString &value)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double number = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    // Halves go to the even neighbour, as the original integer conversion does.
    const double rounded = std::nearbyint(number);
    if (rounded < std::numeric_limits<qint16>::min() || rounded > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<int>(rounded);
}

std::optional<int> SettingsFile::exactInteger(const QString &value)
{
    bool ok = false;
    const double number = QLocale::c().toDouble(value.trimmed(), &ok);
    const std::optional<int> rounded = toInteger(value);
    if (!ok || !rounded || number != double(*rounded))
        return std::nullopt;
    return rounded;
}

SettingsFile::ReadResult SettingsFile::read(const QString &path)
{
    ReadResult result;
    const QString shown = QDir::toNativeSeparators(path);
    const TextFile::ReadResult file = TextFile::readRawLines(path, TextFile::Encoding::Detect);
    if (!file.ok()) {
        result.error = QStringLiteral("无法读取设置文件：%1").arg(file.error);
        return result;
    }
    if (file.lines.size() < kLineCount) {
        result.error =
            QStringLiteral("设置文件“%1”只有%2行，应有%3行。").arg(shown).arg(file.lines.size()).arg(kLineCount);
        return result;
    }
    auto missingEquals = [&](int line) {
        return QStringLiteral("设置文件“%1”第%2行没有“=”：%3").arg(shown).arg(line).arg(file.lines.at(line - 1));
    };
    auto notANumber = [&](int line, const QString &value) {
        return QStringLiteral("设置文件“%1”第%2行的值“%3”不是数字。").arg(shown).arg(line).arg(value);
    };

    Values &values = result.values;
    if (!TextFile::trimSpaces(file.lines.at(0)).isEmpty()) {
        const std::optional<QString> value = valueOf(file.lines.at(0));
        if (!value) {
            result.error = missingEquals(1);
            return result;
        }
        values.scrollText = *value;
    }
    QString texts[kLineCount];
    for (int line = 2; line <= kLineCount; ++line) {
        const std::optional<QString> value = valueOf(file.lines.at(line - 1));
        if (!value) {
            result.error = missingEquals(line);
            return result;
        }
        texts[line - 1] = *value;
    }
    const std::optional<int> drawForm = toInteger(texts[1]);
    if (!drawForm) {
        result.error = notANumber(2, texts[1]);
        return result;
    }
    const std::optional<int> groupType = toInteger(texts[2]);
    if (!groupType) {
        result.error = notANumber(3, texts[2]);
        return result;
    }
    // A name holding "=" would come back cut at it, and a group name becomes part
    // of file names: such a file is refused by line rather than half-read.
    for (int line = 4; line <= kLineCount; ++line) {
        const QString trimmed = TextFile::trimSpaces(file.lines.at(line - 1));
        if (trimmed.count(u'=') > 1) {
            result.error = QStringLiteral("设置文件“%1”第%2行的名称含有“=”：%3").arg(shown).arg(line).arg(trimmed);
            return result;
        }
        if (line == kLineCount)
            break;
        const QString problem = GroupNameCheck::problem(texts[line - 1]);
        if (!problem.isEmpty()) {
            result.error = QStringLiteral("设置文件“%1”第%2行的组名称“%3”%4，不能用作文件名。")
                               .arg(shown)
                               .arg(line)
                               .arg(texts[line - 1], problem);
            return result;
        }
    }
    const QStringList names = QStringList{texts[3], texts[4], texts[5]}.mid(0, GroupNameCheck::groupsInUse(*groupType));
    const QString clash = GroupNameCheck::clash(names);
    if (!clash.isEmpty()) {
        result.error = QStringLiteral("设置文件“%1”有误：%2。").arg(shown, clash);
        return result;
    }
    values.drawForm = *drawForm;
    values.groupType = *groupType;
    values.drawFormButton = exactInteger(texts[1]);
    values.groupTypeButton = exactInteger(texts[2]);
    values.groupName1 = texts[3];
    values.groupName2 = texts[4];
    values.groupName3 = texts[5];
    values.drawName = texts[6];
    // Only the word 完整 shows full numbers: anything else, or no line, keeps them masked.
    if (file.lines.size() >= kProjectorIdsLine) {
        const std::optional<QString> value = valueOf(file.lines.at(kProjectorIdsLine - 1));
        values.projectorFullIds = value && TextFile::trimSpaces(*value) == projectorIdsValue(true);
    }
    return result;
}

bool SettingsFile::readStartup(const QString &path, Globals &globals, QString *error)
{
    const ReadResult result = read(path);
    if (!result.ok()) {
        if (error)
            *error = result.error;
        return false;
    }
    const Values &values = result.values;
    if (values.scrollText)
        globals.ScrollText = *values.scrollText;
    globals.DrawForm = values.drawForm;
    globals.GroupType = values.groupType;
    globals.GroupName1 = values.groupName1;
    globals.GroupName2 = values.groupName2;
    globals.GroupName3 = values.groupName3;
    globals.DrawTitle = Globals::drawTitlePrefix() + values.drawName;
    globals.ProjectorFullIds = values.projectorFullIds;
    return true;
}

QString SettingsFile::text(const Fields &fields)
{
    const QStringList lines = {
        QStringLiteral("滚动字幕=") + TextFile::trimSpaces(fields.scrollText),
        // With no draw-form button selected the globals get 0; writing 0 too keeps the
        // file readable at the next start (an empty value there stops the program).
        QStringLiteral("摇号形式=") + QString::number(fields.drawFormIndex.value_or(0)),
        QStringLiteral("分组类型=") + QString::number(fields.groupTypeIndex),
        QStringLiteral("第一组名称=") + TextFile::trimSpaces(fields.groupName1),
        QStringLiteral("第二组名称=") + TextFile::trimSpaces(fields.groupName2),
        QStringLiteral("第三组名称=") + TextFile::trimSpaces(fields.groupName3),
        QStringLiteral("摇号名称=") + TextFile::trimSpaces(fields.drawName),
        QStringLiteral("投影显示身份证号=") + projectorIdsValue(fields.projectorFullIds),
    };
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString SettingsFile::projectorIdsValue(bool fullIds)
{
    return fullIds ? QStringLiteral("完整") : QStringLiteral("遮蔽");
}

bool SettingsFile::write(const QString &path, const Fields &fields, QString *error)
{
    return TextFile::writeText(path, text(fields), error);
}
