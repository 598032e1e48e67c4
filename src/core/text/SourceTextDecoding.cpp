#include "SourceTextDecoding.h"

#include "EncodingDetector.h"
#include "Gb18030Decoder.h"

#include <QStringDecoder>

namespace {

SourceTextDecoding::Result decodeWith(QStringDecoder::Encoding encoding, QByteArrayView bytes, const char *name)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    SourceTextDecoding::Result result;
    result.text = decoder.decode(bytes);
    result.encoding = QString::fromLatin1(name);
    result.ok = !decoder.hasError();
    return result;
}

} // namespace

bool SourceTextDecoding::hasUtf16Bom(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

SourceTextDecoding::Result SourceTextDecoding::decode(const QByteArray &bytes)
{
    const QByteArrayView view(bytes);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringDecoder::Utf8, view.sliced(3), "UTF-8");
    if (bytes.startsWith("\xFF\xFE"))
        return decodeWith(QStringDecoder::Utf16LE, view.sliced(2), "UTF-16LE");
    if (bytes.startsWith("\xFE\xFF"))
        return decodeWith(QStringDecoder::Utf16BE, view.sliced(2), "UTF-16BE");
    // Without a BOM the pickers' detector decides, so a CSV and a text list of
    // the same bytes are read alike (GBK that happens to be valid UTF-8 stays GBK).
    const EncodingDetector::Verdict verdict = EncodingDetector::detect(view);
    if (verdict.encoding == EncodingDetector::Encoding::Utf8)
        return decodeWith(QStringDecoder::Utf8, view, "UTF-8");
    if (verdict.encoding == EncodingDetector::Encoding::Utf16Le)
        return decodeWith(QStringDecoder::Utf16LE, view, "UTF-16LE");
    if (verdict.encoding == EncodingDetector::Encoding::Utf16Be)
        return decodeWith(QStringDecoder::Utf16BE, view, "UTF-16BE");
    Result result;
    result.encoding = QStringLiteral("GB18030");
    result.ok = Gb18030Decoder::decode(view, &result.text);
    return result;
}
