#pragma once

#include "EncodingDetector.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A text file as lines: bytes in, the encoding and the decoded lines with
// their 1-based numbers out. Serves the operators' source lists and the
// program's own files read back (an editor may have re-saved them as UTF-8).
// A line ends at CR LF, at LF or at a lone CR; the piece after the last line
// end is a line only when it is not empty. Bytes that do not decode are never
// replaced: the read stops and names the line.
class SourceText
{
public:
    using Encoding = EncodingDetector::Encoding;
    using Verdict = EncodingDetector::Verdict;

    // What the operator may choose in a picker.
    enum class Choice { Auto, Gb18030, Utf8, Utf16 };
    // "自动", "GBK(GB18030)", "UTF-8", "UTF-16", in the order of Choice.
    static QStringList choiceNames();

    // The encoding that choice stands for with these bytes: Auto asks the
    // detector; UTF-16 takes the byte order of a BOM, else little-endian (what
    // Windows writes). A BOM of the chosen encoding is skipped.
    static Verdict resolve(QByteArrayView bytes, Choice choice);

    // take receives every line as it stands, blank ones included, and returns false to stop.
    using LineSink = std::function<bool(QString &&line, qsizetype number)>;
    struct Failure
    {
        qsizetype line = 0; // 0: every line decoded
        bool ok() const { return line == 0; }
    };
    // Decodes one line at a time, so a large file is never held twice.
    static Failure scan(QByteArrayView bytes, const Verdict &verdict, const LineSink &take);

    struct Lines
    {
        Verdict verdict;
        QStringList lines;
        QList<qsizetype> numbers;
        QString error; // names the file and the line; empty when every line decoded
        bool ok() const { return error.isEmpty(); }
    };
    // Every line of the bytes (at most maxLines of them when maxLines >= 0).
    // path only names the file in the error.
    static Lines decode(QByteArrayView bytes, Choice choice, const QString &path, qsizetype maxLines = -1);

    // The whole file; false with *error naming the file when it cannot be read.
    static bool readFile(const QString &path, QByteArray *bytes, QString *error);
    // The same, mapped instead of copied where MappedFile can hold the file unchanged (with
    // onDiskOf, only a file on that folder's disk): *owner then keeps the bytes, which the
    // array does not own, and is empty when the file was read.
    static bool readFileOrMap(const QString &path, QByteArray *bytes, std::shared_ptr<const void> *owner,
                              QString *error, const QString &onDiskOf = QString());
    // "文件“…”第N行含有无法识别的字符…": the refusal of bytes that do not decode.
    static QString undecodableMessage(const QString &path, qsizetype line, const Verdict &verdict);
};
