#pragma once

#include "SheetTable.h"

#include <QString>
#include <QStringView>

// Comma- or tab-separated text as spreadsheet programs save it (CSV, and the
// tab-separated UTF-16 of "Unicode 文本"): fields in double quotes may hold the
// separator, line breaks and doubled quotes. Every cell is text. A record's
// row number counts records, as the spreadsheet program shows them.
class DelimitedTextReader
{
public:
    static SheetTable read(const QString &path);
    // The separator is the tab when the first record holds more tabs than commas outside quotes.
    // A quote left open to the end is an error naming the text line it opened on.
    static SheetTable parse(QStringView text);
};
