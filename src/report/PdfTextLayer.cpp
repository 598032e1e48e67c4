#include "PdfTextLayer.h"

#include "CheckedFile.h"

#include <QBuffer>
#include <QDir>
#include <QPdfWriter>

// Only std::shared_ptr in qpdf's interface, none of its old PointerHolder.
#define POINTERHOLDER_TRANSITION 4

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <map>
#include <stdexcept>
#include <vector>

namespace {

// A glyph number has meaning only within its font. The font is held by object id because a
// resource name such as /F1 may stand for different fonts on different pages.
struct ShownGlyph
{
    QPDFObjGen font;
    unsigned cid = 0;
};

// Collects the glyphs that a page's content shows, in order. Glyphs inside a
// span whose ActualText is given (Qt's second stroke of a synthesised bold) are
// not text of their own and are left out.
class GlyphCollector : public QPDFObjectHandle::ParserCallbacks
{
public:
    GlyphCollector(QPDFObjectHandle fonts, std::vector<ShownGlyph> &glyphs) : m_fonts(fonts), m_glyphs(glyphs) {}

    void handleObject(QPDFObjectHandle object, size_t, size_t) override
    {
        // In a content stream the operands come before their operator, so they are gathered until
        // the operator arrives.
        if (!object.isOperator()) {
            m_operands.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        // Tf names the font by its resource key; the choice stays in force for the following Tj
        // operators until the next Tf.
        if (op == "Tf" && !m_operands.empty() && m_operands.front().isName()) {
            m_font = m_fonts.isDictionary() ? m_fonts.getKey(m_operands.front().getName()) : QPDFObjectHandle();
        } else if (op == "BDC" || op == "BMC") {
            const bool actualText = op == "BDC" && m_operands.size() == 2 && m_operands[1].isDictionary() &&
                                    m_operands[1].hasKey("/ActualText");
            // Every opened span pushes an entry, hidden or not, so that each EMC pops the entry of
            // its own span. Spans can nest, hence a count in m_hidden and not a flag.
            m_spans.push_back(actualText);
            if (actualText)
                ++m_hidden;
        } else if (op == "EMC") {
            // An EMC without an open span is ignored, as back() on an empty vector is undefined.
            if (!m_spans.empty()) {
                if (m_spans.back())
                    --m_hidden;
                m_spans.pop_back();
            }
        } else if (op == "Tj" && m_hidden == 0 && m_operands.size() == 1 && m_operands.front().isString()) {
            const std::string codes = m_operands.front().getStringValue();
            // Qt's fonts are Identity-H: two bytes a glyph.
            for (size_t i = 0; i + 1 < codes.size(); i += 2) {
                // High byte first: the bytes 12 and 34 (hex) give 0x1234. The casts to unsigned
                // char stop bytes from 0x80 up from being sign-extended. An odd last byte is
                // skipped by the loop condition.
                const unsigned cid = (unsigned(static_cast<unsigned char>(codes[i])) << 8) |
                                     unsigned(static_cast<unsigned char>(codes[i + 1]));
                m_glyphs.push_back({m_font.getObjGen(), cid});
            }
        }
        // Cleared after every operator, known or not, so that leftovers do not count as operands
        // of the next one.
        m_operands.clear();
    }

    void handleEOF() override {}

private:
    QPDFObjectHandle m_fonts;
    // Owned by the caller and shared by the collectors of all pages, so the order runs on from
    // page to page.
    std::vector<ShownGlyph> &m_glyphs;
    std::vector<QPDFObjectHandle> m_operands;
    QPDFObjectHandle m_font;
    std::vector<bool> m_spans;
    int m_hidden = 0;
};

// Upper-case hexadecimal with leading zeros: 0x4E with 4 digits gives 004E.
QByteArray hex(unsigned value, int digits)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

// A ToUnicode CMap of single-glyph entries, in the form PDF readers expect.
std::string toUnicodeCMap(const std::map<unsigned, char32_t> &glyphs)
{
    QByteArray text = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    auto it = glyphs.begin();
    while (it != glyphs.end()) {
        // At most 100 entries a block.
        QByteArray block;
        // The number of entries stands before the block, so the block is built first and counted
        // on the way: 250 glyphs give blocks of 100, 100 and 50.
        int count = 0;
        for (; it != glyphs.end() && count < 100; ++it, ++count) {
            const QString character = QString::fromUcs4(&it->second, 1);
            QByteArray units;
            // The target is UTF-16: a BMP character gives one group of four digits, one beyond it
            // a surrogate pair, as U+20000 gives D840DC00.
            for (QChar unit : character)
                units += hex(unit.unicode(), 4);
            block += '<' + hex(it->first, 4) + "> <" + units + ">\n";
        }
        text += QByteArray::number(count) + " beginbfchar\n" + block + "endbfchar\n";
    }
    text += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return text.toStdString();
}

} // namespace

namespace PdfTextLayer {

bool rewrite(const QByteArray &pdf, const QStringList &painted, QByteArray *out, QString *error)
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        // qpdf reads from this memory without copying it, so pdf must stay unchanged while
        // document lives. The name serves only for messages.
        document.processMemoryFile("sheet.pdf", pdf.constData(), size_t(pdf.size()));

        std::vector<ShownGlyph> shown;
        std::map<QPDFObjGen, QPDFObjectHandle> fonts;
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(document).getAllPages()) {
            // Also finds resources inherited from a parent node of the page tree.
            QPDFObjectHandle resources = page.getAttribute("/Resources", false);
            QPDFObjectHandle pageFonts = resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle();
            if (pageFonts.isDictionary()) {
                for (const std::string &key : pageFonts.getKeys()) {
                    QPDFObjectHandle font = pageFonts.getKey(key);
                    // A font used on several pages is kept once, under its object id.
                    fonts.emplace(font.getObjGen(), font);
                }
            }
            GlyphCollector collector(pageFonts, shown);
            page.parseContents(&collector);
        }

        // One glyph a character; spaces are drawn as glyphs too.
        std::vector<char32_t> characters;
        for (const QString &text : painted) {
            // toUcs4 counts a surrogate pair as one character, to match its single glyph.
            for (char32_t character : text.toUcs4())
                characters.push_back(character);
        }
        // Pairing is by index alone, so one missing or extra glyph would shift every character
        // after it; equal counts also keep characters[i] in range below.
        if (characters.size() != shown.size()) {
            *error = QStringLiteral("PDF 文字层与所绘文字不一致（%1 个字形，%2 个字）。")
                         .arg(shown.size())
                         .arg(characters.size());
            return false;
        }

        std::map<QPDFObjGen, std::map<unsigned, char32_t>> maps;
        for (size_t i = 0; i < shown.size(); ++i) {
            auto &map = maps[shown[i].font];
            // emplace leaves an existing entry as it is and returns it, so a repeated glyph is
            // compared with the character first paired with it.
            const auto [entry, added] = map.emplace(shown[i].cid, characters[i]);
            // One glyph serves one character here: 一 and ⼀ are never both painted.
            if (!added && entry->second != characters[i]) {
                *error = QStringLiteral("PDF 文字层中同一字形对应了不同的字。");
                return false;
            }
        }
        for (const auto &[id, map] : maps) {
            const auto font = fonts.find(id);
            // Glyphs shown without a font known from the page resources have no dictionary to
            // change.
            if (font == fonts.end() || !font->second.isDictionary())
                continue;
            QPDFObjectHandle cmap = QPDFObjectHandle::newStream(&document, toUnicodeCMap(map));
            // The handle refers to the object inside document, so this changes the font for every
            // page that uses it.
            font->second.replaceKey("/ToUnicode", cmap);
        }

        QPDFWriter writer(document);
        writer.setOutputMemory();
        // The file ID is computed from the content and not from the time, so equal content gives
        // equal bytes.
        writer.setDeterministicID(true);
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        *out = QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
        return true;
    } catch (const std::exception &e) {
        *error = QStringLiteral("无法整理 PDF 文字层：%1").arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

} // namespace PdfTextLayer

bool PdfTextLayer::writeFile(const QString &path, const QString &title, const QPageLayout &layout,
                             const Painting &paint, QString *error)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    QByteArray painted;
    QStringList texts;
    {
        QBuffer buffer(&painted);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(layout);
        writer.setTitle(title);
        QString paintError;
        if (!paint(&writer, &paintError, &texts))
            return fail(paintError);
    }
    // The text layer carries the characters painted, so an archived PDF can be searched.
    QByteArray bytes;
    QString layerError;
    if (!rewrite(painted, texts, &bytes, &layerError))
        return fail(layerError);
    return CheckedFile::replace(path, bytes, error);
}
