#pragma once

#include <QByteArray>
#include <QString>

// Decodes an operator's text source: a BOM (UTF-8, UTF-16 LE or BE) is
// certain; without one, valid UTF-8 is taken as UTF-8 and anything else as
// GB18030 (a superset of GBK).
// TODO(merge): the maintained encoding detector of the text pickers replaces
// the UTF-8-validity guess here, so both pickers decide alike.
class SourceTextDecoding
{
public:
    struct Result
    {
        QString text;
        QString encoding; // "UTF-8", "UTF-16LE", "UTF-16BE" or "GB18030"
        bool ok = true;   // false: the bytes are not valid in the chosen encoding
    };
    static Result decode(const QByteArray &bytes);
    static bool hasUtf16Bom(const QByteArray &bytes);
};
