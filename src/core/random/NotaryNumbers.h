#pragma once

#include <QString>

// The notary's numbers (公证随机数) in their one spelling. They are typed by the
// operator as the notary calls them; spaces the screen cannot show, or a comma
// instead of a space, must not make a different draw. So the typed text is
// reduced to its digit groups, separated by one space, with nothing at the
// ends, and only that form is recorded, shown, printed and hashed into the picks.
namespace NotaryNumbers {

// The number of digits the screen asks for; fewer are taken only when confirmed.
constexpr int MinimumDigits = 6;

struct Reading
{
    QString canonical; // "3 5 1 6"; empty when nothing but separators was typed
    QString problem;   // empty when the text is digits and separators only
    bool ok() const { return problem.isEmpty(); }
};

// Digits 0-9; between groups any run of spaces (also the ideographic space U+3000) and
// commas (also the full-width comma U+FF0C). Anything else is refused and named.
Reading read(const QString &typed);
// Whether text is already in the one spelling (what a record must hold).
bool isCanonical(const QString &text);
int digitCount(const QString &canonical);

// What stands on the screen, on every sheet and in the verifier's report when a draw has none.
QString withoutStatement();

} // namespace NotaryNumbers
