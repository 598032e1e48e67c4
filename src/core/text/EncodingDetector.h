#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Which encoding a text file is in. A byte order mark is certain. Without one,
// the encodings that decode every byte are the candidates; where GB18030 and
// UTF-8 both fit, ICU's charset detector weighs them, and GB18030 (what Chinese
// Windows writes) is kept unless the text is clearly UTF-8: valid UTF-8 alone
// proves nothing, since much GBK text is valid UTF-8 (楼 C2 A5 reads as ¥).
class EncodingDetector
{
public:
    enum class Encoding { Gb18030, Utf8, Utf16Le, Utf16Be };
    enum class Basis {
        ByteOrderMark, // the file begins with a BOM
        PlainAscii,    // no byte above 0x7F: GB18030 and UTF-8 read it alike
        OnlyFit,       // the one candidate that decodes every byte
        Detector,      // more than one fits, or none does: the detector's judgement
        Chosen         // the operator chose the encoding
    };
    struct Verdict
    {
        Encoding encoding = Encoding::Gb18030;
        Basis basis = Basis::PlainAscii;
        qsizetype bomLength = 0; // bytes of the BOM to skip
    };

    static Verdict detect(QByteArrayView bytes);

    // detect without its last pass: in a file that stops being UTF-8 at some line, any
    // line of clear UTF-8 Chinese after it makes the file UTF-8 (mixed encodings are read
    // as UTF-8, so the line that breaks it is named). That search, a pass over every line,
    // is left to a caller that makes such a pass anyway: the verdict stands unless a line
    // starting at or after clearUtf8LineFrom passes isClearUtf8Line (-1: nothing left).
    struct Provisional
    {
        Verdict verdict;
        qsizetype clearUtf8LineFrom = -1;
    };
    static Provisional detectProvisionally(QByteArrayView bytes);
    static bool isClearUtf8Line(QByteArrayView line);
    // The verdict once a clear UTF-8 line was found.
    static Verdict clearUtf8LineFound() { return {Encoding::Utf8, Basis::Detector, 0}; }
    // The BOM at the start of bytes, if there is one.
    static std::optional<Verdict> byteOrderMark(QByteArrayView bytes);
    // True when every byte decodes in that encoding.
    static bool fits(QByteArrayView bytes, Encoding encoding);

    // "GBK(GB18030)", "UTF-8", "UTF-16LE", "UTF-16BE".
    static QString name(Encoding encoding);
    // How the encoding was found, for the operator: "文件开头有 BOM 标记".
    static QString basisText(Basis basis);
};
