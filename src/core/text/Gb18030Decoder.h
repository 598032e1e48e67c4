#pragma once

#include <QByteArrayView>
#include <QString>

// GB18030 decoding at the speed of a copy. ASCII and the two-byte characters
// (all of GBK) are looked up in a table taken once from the codec itself;
// everything else (four-byte characters, bytes the codec refuses) goes to the
// codec from that character to the end of its line. The text is the codec's,
// character for character, and so is the verdict on undecodable bytes.
class Gb18030Decoder
{
public:
    // False when the bytes hold a sequence the codec cannot decode.
    static bool decode(QByteArrayView bytes, QString *text);
    // Whether decode would succeed, without making the text: ASCII and two-byte
    // characters by the table, anything else by the codec, as decode does.
    static bool isDecodable(QByteArrayView bytes);
    // For a read over a whole buffer, from a line's start with at least 64 bytes readable:
    // the line's length when it ends (at CR or LF) within 63 bytes and plainly decodes
    // (ASCII and two-byte characters of 0xA1..0xFE, nearly every line of a list); else -1,
    // and the caller finds the end and checks the line as usual.
    static qsizetype plainLineLength(const char *data);
};
