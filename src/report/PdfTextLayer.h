#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QPageLayout;
class QPagedPaintDevice;

// The text layer of a PDF that Qt's PDF engine wrote. Qt names each glyph by
// the lowest BMP code point the font maps to it, so with the CJK fonts 一 comes
// out as the Kangxi radical ⼀ (U+2F00) and 门 as ⻔ (U+2ED4), and a character
// beyond the BMP (𫖮) gets no text at all. Qt draws one glyph per character of
// this sheet's texts, in the order they were painted, so the glyphs of the
// pages can be paired with the painted characters and every font's glyph map
// (its ToUnicode CMap) rewritten from what was actually painted.
namespace PdfTextLayer {

// pdf: the file as Qt wrote it; painted: every text drawn on it, in painting
// order. False (with *error) when the glyphs and the characters do not pair up.
bool rewrite(const QByteArray &pdf, const QStringList &painted, QByteArray *out, QString *error);

// Draws onto a device and lists every text it drew, in painting order; false with *error set.
using Painting = std::function<bool(QPagedPaintDevice *device, QString *error, QStringList *painted)>;
// The one way the program writes a PDF: painted into memory on pages of layout titled title,
// given the text layer of what was painted, then put in place of path through the checked write
// path. The error names the file.
[[nodiscard]] bool writeFile(const QString &path, const QString &title, const QPageLayout &layout,
                             const Painting &paint, QString *error);

} // namespace PdfTextLayer
