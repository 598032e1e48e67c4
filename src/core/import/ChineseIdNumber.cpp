#include "ChineseIdNumber.h"

#include <algorithm>

namespace {

bool allDigits(QStringView text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

int digitsValue(QStringView text)
{
    int value = 0;
    for (QChar c : text)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

bool knownProvince(int code)
{
    static constexpr int codes[] = {11, 12, 13, 14, 15, 21, 22, 23, 31, 32, 33, 34, 35, 36, 37, 41, 42,
                                    43, 44, 45, 46, 50, 51, 52, 53, 54, 61, 62, 63, 64, 65, 71, 81, 82};
    for (int known : codes)
        if (known == code)
            return true;
    return false;
}

bool validBirthDate(int year, int month, int day, QDate today)
{
    const QDate date(year, month, day);
    return date.isValid() && year >= 1900 && date <= today;
}

} // namespace

QChar ChineseIdNumber::checkCharacter(QStringView first17)
{
    static constexpr int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static constexpr char16_t characters[] = u"10X98765432";
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += (first17[i].unicode() - u'0') * weights[i];
    return QChar(characters[sum % 11]);
}

ChineseIdNumber::Verdict ChineseIdNumber::check(QStringView number, QDate today)
{
    if (number.size() == 15) {
        if (!allDigits(number))
            return Verdict::NotDigits;
        if (!knownProvince(digitsValue(number.first(2))))
            return Verdict::UnknownProvince;
        // The old number holds the year without its century; every holder was born in the 1900s.
        if (!validBirthDate(1900 + digitsValue(number.sliced(6, 2)), digitsValue(number.sliced(8, 2)),
                            digitsValue(number.sliced(10, 2)), today))
            return Verdict::BadBirthDate;
        return Verdict::Valid;
    }
    if (number.size() != 18)
        return Verdict::WrongLength;
    const QChar last = number.back();
    if (!allDigits(number.first(17)) || !(allDigits(number.last(1)) || last == u'X' || last == u'x'))
        return Verdict::NotDigits;
    if (!knownProvince(digitsValue(number.first(2))))
        return Verdict::UnknownProvince;
    if (!validBirthDate(digitsValue(number.sliced(6, 4)), digitsValue(number.sliced(10, 2)),
                        digitsValue(number.sliced(12, 2)), today))
        return Verdict::BadBirthDate;
    if (checkCharacter(number.first(17)) != last.toUpper())
        return Verdict::WrongCheckCharacter;
    return Verdict::Valid;
}

bool ChineseIdNumber::looksRounded(QStringView number)
{
    if (number.size() != 18 || !number.endsWith(u"000"))
        return false;
    return std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString ChineseIdNumber::verdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Valid:
        return QString();
    case Verdict::WrongLength:
        return QStringLiteral("身份证号位数不对（应为18位或15位）");
    case Verdict::NotDigits:
        return QStringLiteral("身份证号含有数字以外的字符");
    case Verdict::UnknownProvince:
        return QStringLiteral("身份证号前两位不是省级行政区代码");
    case Verdict::BadBirthDate:
        return QStringLiteral("身份证号中的出生日期不存在");
    case Verdict::WrongCheckCharacter:
        return QStringLiteral("身份证号校验位不正确");
    }
    return QString();
}

QString ChineseIdNumber::comparable(QStringView number)
{
    QString text = number.toString();
    if (text.endsWith(u'x'))
        text.back() = u'X';
    return text;
}

QString ChineseIdNumber::masked(QStringView number)
{
    const QString stars(8, u'*');
    if (number.size() <= 8)
        return stars;
    return number.first(4).toString() + stars + number.last(4).toString();
}
