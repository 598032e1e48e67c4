#include "BenchLines.h"

#include "TextFile.h"

#include <QFile>
#include <QStringList>

#include <iterator>
#include <random>

namespace {

constexpr qsizetype kChunk = 20000;
constexpr qsizetype kRepeatEvery = 5000; // an ID number given twice, once in so many lines // lines encoded at a time, so 5,000,000 rows never sit in memory as strings

QString characters(const char16_t *text)
{
    return QString::fromUtf16(text);
}

class LineMaker
{
public:
    explicit LineMaker(quint64 seed) : m_engine(seed) {}

    QString applicant()
    {
        static const QString surnames = characters(
            u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任"
            u"沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔");
        static const QString given =
            characters(u"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂华玉萍红娥玲芬燕彬鹏辉建国志"
                       u"海晓东春梅秋菊冬立新永卫文雪丹婷欣怡子涵浩然宇轩梓萱一诺思远嘉");
        static const QString place =
            characters(u"东西南北中新华光明幸福和平朝阳长安建设人民解放花园锦绣枫林翠竹滨河青年"
                       u"文昌春晖柳岸金桥银杏丽景");
        QString line;
        line.reserve(48);
        line += surnames.at(pick(surnames.size()));
        const int givenCount = 1 + int(pick(3)); // 2 to 4 characters in all, as many of each
        for (int g = 0; g < givenCount; ++g)
            line += given.at(pick(given.size()));
        line += u'=';
        // Now and then an ID number entered twice, as in a real list: the list check has a few findings.
        if (m_made > 0 && m_made % kRepeatEvery == 0)
            line += m_lastId;
        else
            line += m_lastId = idNumber();
        ++m_made;
        line += u'=';
        const qsizetype placeLength = 2 + pick(9); // with 社区: 4 to 12 characters
        for (qsizetype i = 0; i < placeLength; ++i)
            line += place.at(pick(place.size()));
        line += QStringLiteral("社区");
        return line;
    }

private:
    qsizetype pick(qsizetype n) { return qsizetype(m_engine() % quint64(n)); }

    // Region, birth date and sequence, then the check character of GB 11643.
    QString idNumber()
    {
        char digits[19];
        // A province that exists (the check knows them), then any city and county.
        static const int provinces[] = {11, 12, 13, 14, 15, 21, 22, 23, 31, 32, 33, 34, 35, 36, 37, 41, 42,
                                        43, 44, 45, 46, 50, 51, 52, 53, 54, 61, 62, 63, 64, 65};
        const int region = provinces[pick(std::size(provinces))] * 10000 + int(101 + pick(9800));
        std::snprintf(digits, sizeof digits, "%06d%04d%02d%02d%03d", region, int(1940 + pick(70)),
                      int(1 + pick(12)), int(1 + pick(28)), int(pick(1000)));
        static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
        int sum = 0;
        for (int i = 0; i < 17; ++i)
            sum += (digits[i] - '0') * weights[i];
        digits[17] = "10X98765432"[sum % 11];
        digits[18] = '\0';
        return QString::fromLatin1(digits, 18);
    }

    std::mt19937_64 m_engine;
    QString m_lastId;
    qsizetype m_made = 0;
};

QString house(qsizetype i)
{
    // 20 floors of 4 flats, 4 units, then the next building.
    const qsizetype flat = i % 80;
    // For i = 1000, flat is 40 and the line is 4栋1单元1101.
    return QStringLiteral("%1栋%2单元%3%4")
        .arg(1 + i / 320)
        .arg(1 + (i / 80) % 4)
        .arg(1 + flat / 4)
        .arg(1 + flat % 4, 2, 10, QLatin1Char('0'));
}

// Writes lines made by make(i), each ending in CR LF, and then the ending the store adds.
template <typename Make> bool writeLines(const QString &path, qsizetype lines, Make make, bool listEnding)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QString text;
    for (qsizetype done = 0; done < lines;) {
        text.clear();
        for (qsizetype i = 0; i < kChunk && done < lines; ++i, ++done) {
            text += make(done);
            text += QLatin1String("\r\n");
        }
        if (file.write(TextFile::encode(text)) < 0)
            return false;
    }
    // This comes on top of the last line's own CR LF, so a stored list ends in an empty line.
    return !listEnding || file.write("\r\n", 2) == 2;
}

} // namespace

namespace BenchLines {

bool writeSource(const QString &path, qsizetype lines, quint64 seed)
{
    LineMaker maker(seed);
    return writeLines(
        path, lines, [&maker](qsizetype) { return maker.applicant(); }, false);
}

bool writeHouseSource(const QString &path, qsizetype lines, qsizetype first)
{
    return writeLines(
        path, lines, [first](qsizetype i) { return house(first + i); }, false);
}

bool writeDrawLists(const QString &applicantPath, const QString &housePath, qsizetype lines, quint64 seed)
{
    LineMaker maker(seed);
    return writeLines(
               applicantPath, lines, [&maker](qsizetype) { return maker.applicant(); }, true) &&
           writeLines(housePath, lines, house, true);
}

} // namespace BenchLines
