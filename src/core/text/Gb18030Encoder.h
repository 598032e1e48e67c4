#pragma once

#include <QByteArray>
#include <QStringView>

// GB18030 encoding at the speed of a copy. The bytes of every character of the
// Basic Multilingual Plane are taken once from the codec itself and then looked
// up, so a list of a million lines is encoded without a codec call per
// character; the output is byte for byte the codec's.
class Gb18030Encoder
{
public:
    static void append(QByteArray *out, QStringView text);
};
