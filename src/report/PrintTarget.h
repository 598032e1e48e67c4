#pragma once

class QPrinter;

namespace PrintTarget {

// The printer writes a PDF file ("print to file" of the print dialog), and is not painting a
// preview: such a file is written by the report's own PDF path, which gives it a right text layer,
// instead of by Qt's engine, whose text layer names CJK glyphs by their radicals.
bool isPdfFile(const QPrinter &printer);

} // namespace PrintTarget
