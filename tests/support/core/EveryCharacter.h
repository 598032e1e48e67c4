#pragma once

#include <QString>

// Every BMP character but the surrogates, then a few beyond the BMP as rare
// name characters are: one text to compare an encoder or decoder with Qt's codec.
inline QString everyCharacter()
{
    QString all;
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (!QChar::isSurrogate(c))
            all.append(QChar(char16_t(c)));
    }
    for (char32_t c : {0x10000u, 0x20000u, 0x2A6D6u, 0x30000u, 0x10FFFFu})
        all.append(QString::fromUcs4(&c, 1));
    return all;
}
