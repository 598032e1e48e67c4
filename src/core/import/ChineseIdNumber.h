#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

// The resident identity card number: 18 characters (17 digits and an ISO 7064
// MOD 11-2 check character, 0-9 or X) or the old 15-digit number, each with a
// province code and a birth date that exists.
class ChineseIdNumber
{
public:
    enum class Verdict {
        Valid,
        WrongLength,     // neither 15 nor 18 characters
        NotDigits,       // a character other than a digit (or the final X of 18)
        UnknownProvince, // the first two digits name no province
        BadBirthDate,    // no such day, or before 1900, or after today
        WrongCheckCharacter
    };

    static Verdict check(QStringView number, QDate today = QDate::currentDate());
    static bool isValid(QStringView number, QDate today = QDate::currentDate())
    {
        return check(number, today) == Verdict::Valid;
    }
    // "身份证号校验位不正确" and the like, for the check report.
    static QString verdictText(Verdict verdict);
    // The check character (0-9 or X) of the first 17 digits of an 18-character number.
    static QChar checkCharacter(QStringView first17);
    // 18 digits ending in 000: what a spreadsheet program leaves of an ID number it took for a
    // number (it keeps 15 significant digits: 440305199211302465 becomes 440305199211302000).
    // A real number ends so about once in 11,000, so this is a warning, not a verdict.
    static bool looksRounded(QStringView number);
    // The form two numbers are compared in: a lower-case x made upper case, nothing else touched.
    static QString comparable(QStringView number);

    // The one masking rule of every public output: the first 4 and the last 4
    // characters kept, eight asterisks between ("4201********0570"), so neither
    // the birth date nor the length shows. A number of 8 characters or fewer is
    // all asterisks.
    static QString masked(QStringView number);
};
