#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Text files as the lottery keeps them: GB18030 (a superset of GBK that also
// holds rare name characters), lines written with CR LF and read up to CR LF,
// LF or a lone CR, only U+0020 trimmed, and lists written with one more CR LF
// after the last line. Every file is replaced atomically.
class TextFile
{
public:
    enum class Encoding {
        Gb18030,
        Detect // a BOM, else GB18030 unless the detector finds the text clearly UTF-8 (see EncodingDetector)
    };

    struct ReadResult
    {
        QStringList lines;
        QList<qsizetype> lineNumbers; // 1-based file line of each entry of lines
        QString error;                // empty when the read succeeded
        bool ok() const { return error.isEmpty(); }
    };

    // Every line as it stands, blank ones included; the piece after a final line end is not a line.
    static ReadResult readRawLines(const QString &path, Encoding encoding = Encoding::Gb18030);
    // The record lines: trimmed of spaces at both ends, blank lines left out.
    static ReadResult readRecordLines(const QString &path, Encoding encoding = Encoding::Gb18030);
    // Hands every line as it stands (the lines of readRawLines) to take, with its 1-based
    // number, decoding one line at a time, so a large file is never held as one decoded
    // text. take returns false to stop. Returns the error, empty when the read succeeded.
    using LineSink = std::function<bool(QString &&line, qsizetype number)>;
    static QString scanLines(const QString &path, Encoding encoding, const LineSink &take);

    // Replaces the file with text, encoded as GB18030.
    [[nodiscard]] static bool writeText(const QString &path, const QString &text, QString *error);
    // Each line followed by CR LF, then one more CR LF.
    [[nodiscard]] static bool writeLines(const QString &path, const QStringList &lines, QString *error);
    static QString listText(const QStringList &lines);

    // Removes U+0020 at both ends only; tabs and U+3000 stay.
    static QString trimSpaces(const QString &text);
    static QStringView trimSpaces(QStringView text);

    static QByteArray encode(const QString &text);
    // Appends text encoded as GB18030 to out, without an intermediate copy of the whole text.
    static void appendEncoded(QByteArray *out, QStringView text);
    // Splits decoded text into lines by the rules above.
    static QStringList splitLines(QStringView text);
    // Checks that path can be replaced: the folder exists and neither it nor an existing file is read-only.
    static QString replaceProblem(const QString &path);
};
