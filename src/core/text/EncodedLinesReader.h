#pragma once

#include "EncodedLines.h"
#include "SourceText.h"

#include <QByteArray>

#include <functional>

// Turns a file's bytes into EncodedLines in one pass. GB18030 bytes are kept
// as they are (the lines point into the file's own buffer) after a check that
// every line decodes; UTF-8 and UTF-16 are transcoded once, line by line.
// Lines end as SourceText says (CR LF, LF or a lone CR). A large GB18030 file
// is read in pieces on all processors, with the same lines, numbers and
// problems as a read from start to end.
class EncodedLinesReader
{
public:
    enum class Keep {
        Trimmed, // record lines: trimmed of spaces at both ends, blank lines left out
        AsRead   // source lines: exactly as read, lines blank after trimming left out
    };
    // Called with each kept line (trimmed); false refuses the line. Pieces of a file are
    // checked side by side, so the check may run on several threads at once: it must only
    // look at the line.
    using LineCheck = std::function<bool(QByteArrayView trimmed)>;

    struct Result
    {
        EncodedLines lines;
        SourceText::Verdict verdict; // the encoding the bytes were read in
        enum class Problem { None, Undecodable, TooLong, Refused } problem = Problem::None;
        qsizetype line = 0;     // the 1-based line of the problem
        QByteArray refusedLine; // the refused line, trimmed
        bool ok() const { return problem == Problem::None; }
    };

    // Finds the encoding as the choice says and reads: the detector's last pass over the
    // lines (a clear UTF-8 line in a GB18030 file) is made by the read's own pass.
    static Result read(QByteArray bytes, SourceText::Choice choice, Keep keep, const LineCheck &check = LineCheck());
    static Result read(QByteArray bytes, const SourceText::Verdict &verdict, Keep keep,
                       const LineCheck &check = LineCheck());
};
