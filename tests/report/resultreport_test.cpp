#include "QtPrinters.h"
#include "ResultDatabase.h"
#include "ResultReport.h"
#include "TempAppFolder.h"
#include "TextFile.h"
#include "TextLayout.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using Kind = ResultReport::Kind;

namespace {

// The order matters: ContentColumnsLineUpUnderTheHeads takes row 1 as a three-character name and
// row 2 as a two-character one.
const QStringList kNames = {QStringLiteral("王小明"), QStringLiteral("李明"), QStringLiteral("张三丰"),
                            QStringLiteral("赵四")};

// Row i (from 1) of a sheet: alternately three- and two-character names.
ResultRow sampleRow(int i, const QString &category)
{
    // Row 1 gives 王小明=110101199000000001=东湖社区. Adding i to an 18-digit base keeps the ID numbers
    // distinct and equally long, so a row can be told from the others although the names repeat
    // after four rows.
    const QString line = QStringLiteral("%1=%2=%3社区")
                             .arg(kNames.at((i - 1) % kNames.size()))
                             .arg(110101199000000000LL + i)
                             .arg(i % 2 ? QStringLiteral("东湖") : QStringLiteral("西山街道南湖"));
    return {TextLayout::NumberText(i), TextLayout::ResultLine(line), category, QStringLiteral("3-%1").arg(200 + i)};
}

ResultReport::Sheet sampleSheet(Kind kind, int rows, const QString &group = QStringLiteral("一居室"))
{
    ResultReport::Sheet sheet;
    sheet.kind = kind;
    sheet.drawTitle = QStringLiteral("Velmora经济适用住房");
    sheet.currentGroupName = group;
    sheet.printTime = QDateTime(QDate(2024, 5, 1), QTime(14, 3, 5));
    for (int i = 1; i <= rows; ++i)
        sheet.rows.append(sampleRow(i, group));
    return sheet;
}

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of each page, as the PDF carries it.
QStringList pdfPages(const QString &pdf)
{
    QStringList pages = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    // The piece after the last form feed is not a page. Splitting an empty output still gives one
    // empty string, so this also turns a failed run into an empty list.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

struct Word
{
    QString text;
    double xMin, yMin, xMax, yMax;
    int page;
};

// Every word with its box in points, from pdftotext's bounding-box output.
// A PDF printed through QPrinter is Qt's alone, whose text layer names some
// ideographs by radicals (小 as ⼩): compatible asks for them back.
QList<Word> pdfWords(const QString &pdf, bool compatible = false)
{
    QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (compatible)
        html = html.normalized(QString::NormalizationForm_KC);
    static const QRegularExpression tag(QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                                       "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> words;
    int page = -1;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        if (match.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        words.append({match.captured(5), match.captured(1).toDouble(), match.captured(2).toDouble(),
                      match.captured(3).toDouble(), match.captured(4).toDouble(), page});
    }
    return words;
}

// Gives the first word on that page whose whole text matches, or null. The pointer reaches into
// the caller's list, which must therefore be kept in a variable and left unchanged while the word
// is in use.
const Word *findWord(const QList<Word> &words, const QString &text, int page = 0)
{
    for (const Word &word : words) {
        if (word.page == page && word.text == text)
            return &word;
    }
    return nullptr;
}

// Without the spaces and line ends that the layout adds.
QString squeezed(QString text)
{
    return text.remove(QLatin1Char(' ')).remove(QLatin1Char('\n'));
}

struct ReportTest : ::testing::Test
{
    // GoogleTest makes a new fixture for each test, so one test does not see the files of another.
    TempAppFolder app;
    QString error;

    // With the default name a second call in one test overwrites the first PDF, so a test that
    // loops has to read each file before it writes the next.
    QString writePdf(const ResultReport::Sheet &sheet, const QString &name = QStringLiteral("sheet.pdf"))
    {
        const QString path = app.path(name);
        // ASSERT_TRUE cannot be used in a function that returns a value. After a failed write the
        // path is still returned and the caller goes on to read it.
        EXPECT_TRUE(ResultReport::writePdf(sheet, path, &error)) << error.toStdString();
        return path;
    }
};

// pdftotext's text of the whole file, exactly as the PDF carries it.
QString rawPdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// "Print to file" from the print dialog writes the sheet through the same PDF path, text layer
// and all; a preview or a real printer is painted as before.
TEST_F(ReportTest, PrintingToAPdfFileGivesTheSameTextLayer)
{
    ResultReport::Sheet sheet = sampleSheet(Kind::DataReport1, 3);
    sheet.rows.append({TextLayout::NumberText(4), TextLayout::ResultLine(QStringLiteral("𫖮一门=110101199001011234=一门社区")),
                       sheet.currentGroupName, QString()});
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(app.path(QStringLiteral("printed.pdf")));
    printer.setPageLayout(ResultReport::a4Portrait());
    ASSERT_TRUE(ResultReport::print(sheet, &printer, &error)) << error.toStdString();
    const QString printed = rawPdfText(app.path(QStringLiteral("printed.pdf")));
    EXPECT_TRUE(printed.contains(QStringLiteral("𫖮一门"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("一居室中签结果")));
    EXPECT_EQ(printed, rawPdfText(writePdf(sheet)));
}

// An archived sheet can be searched for any character painted on it: every
// character of the sample lists, 一 and 门 (which the CJK fonts share with the
// radicals ⼀ and ⻔), and 𫖮 beyond the BMP. No normalisation of the text.
TEST_F(ReportTest, PdfTextLayerCarriesThePaintedCharacters)
{
    const QDir samples(QStringLiteral(LOTTERY_FIXTURES_DIR "/../../assets/samples"));
    QStringList applicants;
    QStringList houses;
    for (const QString &name : samples.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        const TextFile::ReadResult read = TextFile::readRecordLines(samples.filePath(name), TextFile::Encoding::Detect);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        (name.contains(QStringLiteral("房源")) ? houses : applicants) += read.lines;
    }
    ASSERT_FALSE(applicants.isEmpty());
    ASSERT_FALSE(houses.isEmpty());
    applicants.append(QStringLiteral("𫖮一门=110101199001011234=一门社区"));

    for (const Kind kind : {Kind::DataReport1, Kind::DataReport2}) {
        SCOPED_TRACE(int(kind));
        ResultReport::Sheet sheet = sampleSheet(kind, 0);
        for (qsizetype i = 0; i < applicants.size(); ++i) {
            sheet.rows.append({TextLayout::NumberText(int(i + 1)), TextLayout::ResultLine(applicants[i]),
                               sheet.currentGroupName, houses[i % houses.size()]});
        }
        const QString text = rawPdfText(writePdf(sheet));
        ASSERT_FALSE(text.isEmpty());

        QString expected = applicants.join(QString()) + sheet.titleText() + sheet.groupTitleText();
        if (kind == Kind::DataReport2)
            expected += houses.join(QString());
        QStringList missing;
        for (const char32_t character : expected.toUcs4()) {
            const QString one = QString::fromUcs4(&character, 1);
            if (character != U'=' && !text.contains(one) && !missing.contains(one))
                missing.append(one);
        }
        EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
        for (const char32_t character : text.toUcs4())
            EXPECT_FALSE(character >= 0x2E80 && character <= 0x2FDF) << "radical U+" << std::hex << unsigned(character);
        EXPECT_TRUE(text.contains(QStringLiteral("一居室中签结果")));
        EXPECT_TRUE(text.contains(QStringLiteral("一门社区")));
        EXPECT_TRUE(text.contains(QStringLiteral("𫖮一门")));
        EXPECT_TRUE(text.contains(QStringLiteral("袁超诺")));
    }
}

TEST_F(ReportTest, FortyRowsRunOverPagesEachWithHeaderAndSignatureFooter)
{
    struct Case
    {
        Kind kind;
        QString group;
        QStringList heads;
    };
    const Case cases[] = {
        {Kind::DataReport1,
         QStringLiteral("一居室"),
         {QStringLiteral("排序号"), QStringLiteral("姓 名     身份证号        所属街道社区")}},
        {Kind::DataReport2,
         QStringLiteral("二居室候补"),
         {QStringLiteral("序号"), QStringLiteral("姓 名     身份证号       所属街道社区"), QStringLiteral("房屋编号")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group.toStdString());
        const ResultReport::Sheet sheet = sampleSheet(c.kind, 40, c.group);
        const QStringList pages = pdfPages(writePdf(sheet));
        ASSERT_GT(pages.size(), 1);
        // The count worked out beforehand must agree with the pages really written.
        EXPECT_EQ(pages.size(), ResultReport::pageCount(sheet, ResultReport::a4Portrait()));

        QString allRows;
        for (const QString &page : pages) {
            const QString text = squeezed(page);
            EXPECT_TRUE(text.contains(QStringLiteral("Velmora经济适用住房公开摇号")));
            EXPECT_TRUE(text.contains(c.group + QStringLiteral("中签结果")));
            EXPECT_TRUE(
                text.contains(QStringLiteral("打印时间:") + squeezed(ResultReport::generalDateTime(sheet.printTime))));
            for (const QString &head : c.heads)
                EXPECT_TRUE(text.contains(squeezed(head))) << head.toStdString();
            for (const QString &caption :
                 {QStringLiteral("公证人员签字："), QStringLiteral("监察人员签字："), QStringLiteral("其他人员签字：")})
                EXPECT_TRUE(text.contains(squeezed(caption))) << caption.toStdString();
            // The header comes first and the signature lines last on every page.
            EXPECT_LT(text.indexOf(QStringLiteral("公开摇号")), text.indexOf(QStringLiteral("110101")));
            // 110101 begins the ID numbers, so its first and last places mark where the rows begin
            // and end on the page.
            EXPECT_GT(text.indexOf(squeezed(QStringLiteral("其他人员签字"))),
                      text.lastIndexOf(QStringLiteral("110101")));
            // Joining the pages lets a row be searched for without knowing where the page breaks
            // fall.
            allRows += text;
        }
        // Every row once, in stored order, with its house number on the house sheet.
        qsizetype at = 0;
        for (const ResultRow &row : sheet.rows) {
            // On the house sheet the house number must follow its own row's content directly, so a
            // number printed beside the wrong row fails.
            QString expected = squeezed(row.content);
            if (c.kind == Kind::DataReport2)
                expected += row.house;
            // The search starts where the previous row ended, so a row out of order is not found
            // and gives -1, which is below at even for the first row.
            const qsizetype found = allRows.indexOf(expected, at);
            ASSERT_GE(found, at) << "row" << row.number.toStdString();
            // The forward search alone would not notice a row printed a second time, for instance
            // after a page break.
            EXPECT_EQ(allRows.count(squeezed(row.content)), 1);
            at = found + expected.size();
        }
        // 3-201 is the house of row 1. DataReport1 must leave house numbers out although its rows
        // carry them.
        EXPECT_EQ(allRows.contains(QStringLiteral("3-201")), c.kind == Kind::DataReport2);
    }
}

// With no rows the report must still make one page that can be signed, rather than a PDF without
// pages.
TEST_F(ReportTest, EmptyTableGivesOnePageWithHeaderAndFooter)
{
    const QStringList pages = pdfPages(writePdf(sampleSheet(Kind::DataReport1, 0)));

    ASSERT_EQ(pages.size(), 1);
    const QString text = squeezed(pages.first());
    EXPECT_TRUE(text.contains(QStringLiteral("一居室中签结果")));
    EXPECT_TRUE(text.contains(squeezed(QStringLiteral("其他人员签字："))));
    EXPECT_FALSE(text.contains(QStringLiteral("110101")));
}

// A sheet of a batch not yet saved carries "未保存" on every page, clear of the
// titles, so it cannot be signed by mistake; a saved batch's sheet does not.
TEST_F(ReportTest, UnsavedSheetIsMarkedOnEveryPage)
{
    for (const Kind kind : {Kind::DataReport1, Kind::DataReport2}) {
        for (const bool unsaved : {true, false}) {
            ResultReport::Sheet sheet = sampleSheet(kind, 40);
            sheet.unsaved = unsaved;
            const QString pdf = writePdf(sheet);
            const QList<Word> words = pdfWords(pdf);
            // The same file is read twice: the page texts give the number of pages, the words give
            // the positions on them.
            const QStringList pages = pdfPages(pdf);
            ASSERT_GE(pages.size(), 2);
            for (int page = 0; page < pages.size(); ++page) {
                const Word *mark = findWord(words, QStringLiteral("未保存"), page);
                EXPECT_EQ(mark != nullptr, unsaved) << page;
                const Word *title = findWord(words, QStringLiteral("一居室中签结果"), page);
                ASSERT_TRUE(title) << page;
                if (mark) {
                    // A mark that begins to the right of the title's box cannot overlap it,
                    // whatever their heights.
                    EXPECT_GT(mark->xMin, title->xMax) << "the mark stands beside the group title";
                }
            }
        }
    }
}

// The 内容 column must stand under its heads: in the fixed font a Chinese
// character is two digits wide, so the ID numbers of two- and three-character
// names start at the same place, eight columns after the head's first character.
TEST_F(ReportTest, ContentColumnsLineUpUnderTheHeads)
{
    for (Kind kind : {Kind::DataReport1, Kind::DataReport2}) {
        SCOPED_TRACE(kind == Kind::DataReport1 ? "DataReport1" : "DataReport2");
        const ResultReport::Sheet sheet = sampleSheet(kind, 4);
        const QList<Word> words = pdfWords(writePdf(sheet));
        const Word *head = findWord(words, QStringLiteral("姓"));
        const Word *threeName = findWord(words, QStringLiteral("王小明"));
        // 李明 is printed with a gap inside, so pdftotext gives 李 as a word of its own; the head 姓 名
        // is split in the same way.
        const Word *twoNameFirst = findWord(words, QStringLiteral("李"));
        ASSERT_TRUE(head && threeName && twoNameFirst);

        const Word *id1 = findWord(words, QString::number(110101199000000001LL));
        const Word *id2 = findWord(words, QString::number(110101199000000002LL));
        ASSERT_TRUE(id1 && id2);
        // An ID number has 18 digits of equal width, so an eighteenth of its box is one column,
        // the unit for the distances and tolerances below.
        const double digit = (id1->xMax - id1->xMin) / 18.0;
        EXPECT_NEAR(threeName->xMax - threeName->xMin, 6 * digit, 0.05 * digit)
            << "a Chinese character is two digits wide";
        EXPECT_NEAR(twoNameFirst->xMin, threeName->xMin, 0.1 * digit);
        EXPECT_NEAR(id1->xMin, id2->xMin, 0.1 * digit);
        // A three-character name takes six columns, and two more separate it from the ID number.
        EXPECT_NEAR(id1->xMin - threeName->xMin, 8 * digit, 0.1 * digit);

        // The detail text and the heads start where the design puts them: 1065 and 1065
        // twips into DataReport1, 885 and 900 into DataReport2; the report is centred on A4.
        const bool first = kind == Kind::DataReport1;
        // Twenty twips make a point. DataReport1 is 9270 / 20 = 463.5 points wide, so on paper
        // 595.276 points wide it starts at 65.888 and the name at 65.888 + 53.25 = 119.138. In
        // DataReport2 the name and the head differ by 15 twips, or 0.75 points, so the name's
        // target lies outside the head's tolerance of 0.5.
        const double reportLeft = (595.276 - (first ? 9270 : 9915) / 20.0) / 2;
        EXPECT_NEAR(threeName->xMin, reportLeft + (first ? 1065 : 885) / 20.0, 0.5);
        EXPECT_NEAR(head->xMin, reportLeft + (first ? 1065 : 900) / 20.0, 0.5);

        // 序号 is centred under its head.
        const Word *numberHead = findWord(words, first ? QStringLiteral("排序号") : QStringLiteral("序号"));
        ASSERT_TRUE(numberHead);
        // The first row's number, below the heads (the page number above them holds a "1" too).
        const Word *number = nullptr;
        for (const Word &word : words)
            if (!number && word.page == 0 && word.text == QStringLiteral("1") && word.yMin > numberHead->yMax)
                number = &word;
        ASSERT_TRUE(number);
        // The number is narrower than its head, so the centres are compared and not the left
        // edges.
        EXPECT_NEAR((number->xMin + number->xMax) / 2, (numberHead->xMin + numberHead->xMax) / 2, 2 * digit);
    }
}

// The printer keeps margins of its own; the sheet still stands where the
// design puts it on the paper, as it does in the PDF file.
TEST_F(ReportTest, PrinterWithMarginsPutsTheSheetInTheSamePlace)
{
    const ResultReport::Sheet sheet = sampleSheet(Kind::DataReport1, 30);
    const QList<Word> file = pdfWords(writePdf(sheet));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(app.path(QStringLiteral("printer.pdf")));
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 15, 10, 25),
                                      QPageLayout::Millimeter));
    ASSERT_TRUE(ResultReport::paint(sheet, &printer, &error)) << error.toStdString();
    const QList<Word> printed = pdfWords(app.path(QStringLiteral("printer.pdf")), true);

    for (const QString &text :
         {QStringLiteral("王小明"), QStringLiteral("排序号"), squeezed(QStringLiteral("其他人员签字："))}) {
        for (int page : {0, 1}) {
            const Word *a = findWord(file, text, page);
            const Word *b = findWord(printed, text.normalized(QString::NormalizationForm_KC), page);
            ASSERT_TRUE(a && b) << text.toStdString() << " page " << page;
            EXPECT_NEAR(a->xMin, b->xMin, 0.5) << text.toStdString();
            EXPECT_NEAR(a->yMin, b->yMin, 0.5) << text.toStdString();
        }
    }
}

TEST_F(ReportTest, LoadReadsThePrintedTableInStoredOrderAndFailsClearly)
{
    const ResultDatabase db(app.folder().databaseFile());
    // Row 19 before row 2 shows that load keeps the stored order and does not sort by number. The
    // row for 三居室 goes into Results, another table, and must not turn up in the sheet.
    const QList<ResultRow> rows = {sampleRow(19, QStringLiteral("一居室")), sampleRow(2, QStringLiteral("一居室"))};
    ASSERT_TRUE(db.appendRows(ResultDatabase::Table::Results, {sampleRow(7, QStringLiteral("三居室"))}, &error));
    ASSERT_TRUE(db.replaceRows(ResultDatabase::Table::Printed, rows, &error)) << error.toStdString();

    ResultReport::Sheet sheet;
    // A fixed time is passed in, so the sheet's print time can be compared exactly.
    const QDateTime now(QDate(2024, 5, 1), QTime(9, 0, 0));
    ASSERT_TRUE(ResultReport::load(Kind::DataReport2, app.folder(), QStringLiteral("经济适用住房"),
                                   QStringLiteral("一居室"), now, &sheet, &error))
        << error.toStdString();
    EXPECT_EQ(sheet.rows, rows);
    EXPECT_EQ(sheet.titleText(), QStringLiteral("经济适用住房公开摇号"));
    EXPECT_EQ(sheet.groupTitleText(), QStringLiteral("一居室中签结果"));
    EXPECT_EQ(sheet.printTime, now);

    // These bytes are no SQLite database, so loading must fail with the file's path and the word
    // 损坏 (damaged) in the message.
    app.writeBytes(QStringLiteral("data.db"), QByteArray(4096, 'x'));
    EXPECT_FALSE(ResultReport::load(Kind::DataReport1, app.folder(), QString(), QString(), now, &sheet, &error));
    EXPECT_TRUE(error.contains(app.folder().databaseFile()) && error.contains(QStringLiteral("损坏")))
        << error.toStdString();
}

TEST_F(ReportTest, PrintTimeShowsDateAndTimeWithoutTimeZone)
{
    const QString text = ResultReport::generalDateTime(QDateTime(QDate(2024, 5, 1), QTime(14, 3, 5)));
    EXPECT_TRUE(text.contains(QStringLiteral("2024")) || text.contains(QStringLiteral("24"))) << text.toStdString();
    // Both clock styles pass: 14:03:05 and 2:03:05 contain this part, just as a long or a short
    // year passes above.
    EXPECT_TRUE(text.contains(QStringLiteral(":03:05"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("UTC"))) << text.toStdString();
    EXPECT_EQ(text, text.trimmed());
}

TEST_F(ReportTest, PdfIsWrittenWhollyOrNotAtAll)
{
    app.writeBytes(QStringLiteral("old.pdf"), "old");
    // The folder 没有 does not exist, so the file cannot be created, and the message has to name the
    // path.
    EXPECT_FALSE(
        ResultReport::writePdf(sampleSheet(Kind::DataReport1, 3), app.path(QStringLiteral("没有/x.pdf")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("没有"))) << error.toStdString();

    // A successful write must replace the old content, so the file now begins with the PDF
    // signature.
    const QString path = writePdf(sampleSheet(Kind::DataReport1, 3), QStringLiteral("old.pdf"));
    EXPECT_TRUE(app.readBytes(QStringLiteral("old.pdf")).startsWith("%PDF"));
}

} // namespace

namespace {

TEST_F(ReportTest, EveryPageNamesItsNumberTheBatchAndItsWinners)
{
    for (Kind kind : {Kind::DataReport1, Kind::DataReport2}) {
        ResultReport::Sheet sheet = sampleSheet(kind, 40);
        sheet.batchNumber = 3;
        const QStringList pages = pdfPages(writePdf(sheet));
        ASSERT_GT(pages.size(), 1);
        for (int p = 0; p < pages.size(); ++p) {
            // 页 comes out of the text layer as its radical form, which normalisation keeps.
            const QString text = squeezed(pages[p]).replace(QChar(0x2EDA), u'页');
            EXPECT_TRUE(text.contains(QStringLiteral("第%1页共%2页").arg(p + 1).arg(pages.size())))
                << text.toStdString();
            // 40 is the number of rows in the whole sheet, not on this page, so the figure is the
            // same on each page.
            EXPECT_TRUE(text.contains(QStringLiteral("第3批本批中签40人"))) << text.toStdString();
        }
    }
}

TEST_F(ReportTest, PublicNoticeHasNoSignatureLinesAndSeveralSheetsNumberTheirOwnPages)
{
    ResultReport::Sheet first = sampleSheet(Kind::DataReport2, 40, QStringLiteral("一居室"));
    first.publicNotice = true;
    ResultReport::Sheet second = sampleSheet(Kind::DataReport2, 2, QStringLiteral("二居室"));
    second.publicNotice = true;
    const QString path = app.path(QStringLiteral("notice.pdf"));
    // The explicit list type selects the writePdf that takes several sheets.
    ASSERT_TRUE(ResultReport::writePdf(QList<ResultReport::Sheet>{first, second}, path, &error));
    const QStringList pages = pdfPages(path);
    const int firstPages = ResultReport::pageCount(first, ResultReport::a4Portrait());
    // The second sheet starts on a new page, and its two rows fit on that one page.
    ASSERT_EQ(pages.size(), firstPages + 1);
    for (const QString &page : pages) {
        const QString text = squeezed(page);
        EXPECT_FALSE(text.contains(QStringLiteral("签字"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("中签结果公示")));
    }
    EXPECT_TRUE(squeezed(pages.last()).contains(QStringLiteral("二居室中签结果公示")));
    // Numbering starts again with the second sheet: its single page is 1 of 1, not the last of the
    // whole file.
    EXPECT_TRUE(squeezed(pages.last()).replace(QChar(0x2EDA), u'页').contains(QStringLiteral("第1页共1页")));
    EXPECT_TRUE(squeezed(pages.last()).contains(QStringLiteral("共2人")));
}

} // namespace
