#include "SheetRecords.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString cellText(const SheetRow &row, qsizetype column)
{
    return row.cell(column).text.trimmed();
}

// A piece of a record line may hold neither the separator nor a line break.
QString unfitPiece(const QString &text)
{
    if (text.contains(u'='))
        return QStringLiteral("含有“=”");
    if (text.contains(u'\n') || text.contains(u'\r'))
        return QStringLiteral("含有换行");
    return QString();
}

QString rowProblem(const QString &path, qsizetype row, const QString &what)
{
    return QStringLiteral("文件“%1”第%2行：%3。").arg(QDir::toNativeSeparators(path), QString::number(row), what);
}

} // namespace

bool SheetRecords::lostToNumber(const SheetCell &cell)
{
    static const QRegularExpression exponent(QStringLiteral("^[0-9]+(\\.[0-9]+)?[eE][+]?[0-9]+$"));
    return cell.numeric || exponent.match(cell.text.trimmed()).hasMatch();
}

SheetRecords::Result SheetRecords::applicants(const SheetTable &table, const SheetColumns &columns, const QString &path)
{
    Result result;
    if (columns.name < 0 || columns.idNumber < 0) {
        result.error = QStringLiteral("请选择姓名列和身份证号列。");
        return result;
    }
    for (qsizetype i = std::max<qsizetype>(columns.headerRow + 1, 0); i < table.rows.size(); ++i) {
        const SheetRow &row = table.rows.at(i);
        const QString name = cellText(row, columns.name);
        const QString id = cellText(row, columns.idNumber);
        const QString community = cellText(row, columns.community);
        if (name.isEmpty() && id.isEmpty() && community.isEmpty())
            continue;
        if (!id.isEmpty() && lostToNumber(row.cell(columns.idNumber))) {
            result.error = rowProblem(path, row.number,
                                      QStringLiteral("身份证号“%1”是以数字保存的，后几位可能已丢失；"
                                                     "请在表格中把身份证号列设为文本格式、重新填写后再导入")
                                          .arg(id));
            break;
        }
        for (const QString &piece : {name, id, community}) {
            const QString unfit = unfitPiece(piece);
            if (!unfit.isEmpty()) {
                result.error =
                    rowProblem(path, row.number,
                               QStringLiteral("“%1”%2，不能放入“姓名=身份证号=所属社区”的记录").arg(piece, unfit));
                break;
            }
        }
        if (!result.error.isEmpty())
            break;
        result.lines.append(name + u'=' + id + u'=' + community);
        result.rowNumbers.append(row.number);
    }
    if (!result.error.isEmpty()) {
        result.lines.clear();
        result.rowNumbers.clear();
    }
    return result;
}

SheetRecords::Result SheetRecords::houses(const SheetTable &table, const SheetColumns &columns, const QString &path)
{
    Result result;
    if (columns.house < 0) {
        result.error = QStringLiteral("请选择房屋编号列。");
        return result;
    }
    for (qsizetype i = std::max<qsizetype>(columns.headerRow + 1, 0); i < table.rows.size(); ++i) {
        const SheetRow &row = table.rows.at(i);
        const QString house = cellText(row, columns.house);
        if (house.isEmpty())
            continue;
        if (house.contains(u'\n') || house.contains(u'\r')) {
            result.error = rowProblem(path, row.number, QStringLiteral("房屋编号“%1”含有换行").arg(house));
            result.lines.clear();
            result.rowNumbers.clear();
            return result;
        }
        result.lines.append(house);
        result.rowNumbers.append(row.number);
    }
    return result;
}
