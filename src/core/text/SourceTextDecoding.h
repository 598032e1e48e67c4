#pragma once

#include <QByteArray>
#include <QString>

// Decodes an operator's delimited text source: a BOM (UTF-8, UTF-16 LE or BE)
// is certain; without one the text pickers' EncodingDetector decides between
// UTF-8 and GB18030 (a superset of GBK).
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
