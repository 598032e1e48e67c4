#pragma once

#include "SheetTable.h"

#include <QByteArray>

// A SheetTable as bytes, for the sheet reader's child process to hand its result to the program:
// a magic word, the table, and an end mark, so a child cut off mid-write is told from a whole one.
namespace SheetTableStream {

QByteArray encode(const SheetTable &table);
// False for anything but one whole table, as encode wrote it.
bool decode(const QByteArray &bytes, SheetTable *table);

} // namespace SheetTableStream
