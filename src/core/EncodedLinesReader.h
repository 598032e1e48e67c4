#pragma once

#include "EncodedLines.h"
#include "SourceText.h"

#include <QByteArray>

#include <functional>

// Turns a file's bytes into EncodedLines in one pass. GB18030 bytes are kept
// as they are (the lines point into the file's own buffer) after a check that
// every line decodes; UTF-8 and UTF-16 are transcoded once, line by line.
// Lines end as SourceText says (CR LF, LF or a lone CR).
class EncodedLinesReader
{
public:
    enum class Keep {
        Trimmed, // record lines: trimmed of spaces at both ends, blank lines left out
        AsRead   // source lines: exactly as read, lines blank after trimming left out
    };
    // Called with each kept line (trimmed) and its 1-based number; false refuses the line.
    using LineCheck = std::function<bool(QByteArrayView trimmed, qsizetype number)>;

    struct Result
    {
        EncodedLines lines;
        enum class Problem { None, Undecodable, TooLong, Refused } problem = Problem::None;
        qsizetype line = 0; // the 1-based line of the problem
        bool ok() const { return problem == Problem::None; }
    };

    static Result read(QByteArray bytes, const SourceText::Verdict &verdict, Keep keep,
                       const LineCheck &check = LineCheck());
};
