#include "DelimitedTextReader.h"
#include "SheetColumns.h"
#include "SheetRecords.h"
#include "SpreadsheetReader.h"
#include "TempAppFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <xlsxwriter.h>

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace {

// LOTTERY_FIXTURES_DIR must be a string literal set by the build, since it is joined to the slash
// at compile time. The name is read as UTF-8.
QString fixture(const char *name)
{
    return QStringLiteral(LOTTERY_FIXTURES_DIR "/") + QString::fromUtf8(name);
}

// A cell of a test workbook: text, or a number as a spreadsheet program stores it.
using Cell = std::variant<const char *, double>;
using Rows = std::vector<std::vector<Cell>>;

// Writes rows to an .xlsx with libxlsxwriter; inlineStrings writes the text into
// the sheet itself (as streaming writers do) instead of the shared strings.
void writeXlsx(const QString &path, const Rows &rows, bool inlineStrings = false)
{
    // Held in a named variable so that the pointer from constData() stays valid until the workbook
    // is closed.
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options = {};
    // In constant_memory mode libxlsxwriter writes a row out once a later one starts, and puts
    // texts inline. Cells must therefore come row by row, which the nested loops below guarantee.
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *workbook = workbook_new_opt(file.constData(), &options);
    ASSERT_NE(workbook, nullptr);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "名单");
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            // An empty text writes no cell at all, so "" in a row means a missing cell and {}
            // means a row that is absent from the sheet. The row index still advances, so later
            // rows keep their sheet numbers.
            const Cell &cell = rows[r][c];
            if (std::holds_alternative<double>(cell))
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), std::get<double>(cell), nullptr);
            else if (*std::get<const char *>(cell))
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), std::get<const char *>(cell), nullptr);
        }
    // Closing is what creates the file and frees the workbook. A failed ASSERT leaves only this
    // helper, not the calling test, which then goes on and fails when it reads the file.
    ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
}

// Lets the case tables hold plain UTF-8 literals and still be compared as a QStringList.
QStringList strings(const std::vector<const char *> &texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

// The byte order mark comes out with the first encode() call, so the text has to be written in one
// go with this encoder. The file is flushed and closed when it leaves scope.
void writeUtf16Text(const QString &path, const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encoder.encode(text));
}

// One file and what importing it must give. A non-null error selects the refusal checks, and lines
// and rowNumbers then stay empty; otherwise the two lists run in parallel, one row number for each
// line.
struct ImportCase
{
    const char *name;
    QString path;
    QStringList lines;           // the record lines made from the sheet
    QList<qsizetype> rowNumbers; // their sheet rows
    const char *error;           // a piece of the refusal; null when accepted
};

TEST(SpreadsheetImport, SheetsBecomeTheRecordLinesOfATextImport)
{
    TempAppFolder app(false);
    const QString headerXlsx = app.path(QStringLiteral("header.xlsx"));
    // Sheet row 1 is the header and row 3 is empty, so the records come from rows 2, 4 and 5. The
    // spaces around the last name must go, and its missing community still leaves the closing = in
    // the line.
    writeXlsx(headerXlsx, {{"序号", "姓名", "身份证号码", "所属社区"},
                           {1.0, "李明", "110105199001011232", "东门社区"},
                           {},
                           {2.0, "𠮷祥", "42010619850315019X", "西关社区"},
                           {3.0, " 欧阳娜娜 ", "440304197912310016", ""}});
    const QString inlineXlsx = app.path(QStringLiteral("inline.xlsx"));
    writeXlsx(inlineXlsx, {{"李明", "110105199001011232", "东门社区"}, {"王芳", "42010619850315019X", "南山社区"}},
              true);
    const QString floatIdXlsx = app.path(QStringLiteral("float.xlsx"));
    // A double near 1.1e17 can hold only multiples of 16, so 110105199001011234.0 is stored as
    // 110105199001011232. That is a different ID, here even the one in the row above, so the
    // import must refuse row 3 instead of using the digits.
    writeXlsx(floatIdXlsx, {{"姓名", "身份证号", "社区"},
                            {"李明", "110105199001011232", "东门社区"},
                            {"王五", 110105199001011234.0, "东门社区"}});
    const QString smallNumberXlsx = app.path(QStringLiteral("small.xlsx"));
    // Thirteen digits lie below 2^53 and lose nothing as a double. The refusal is still expected,
    // so a numeric ID cell is not accepted merely because its value is exact.
    writeXlsx(smallNumberXlsx, {{"姓名", "身份证号"}, {"李明", 1101059001011.0}});
    const QString equalsXlsx = app.path(QStringLiteral("equals.xlsx"));
    // The record line uses = between its pieces, so 东门=一期 would be split into a community and a
    // fourth piece. Row 2 has to be refused.
    writeXlsx(equalsXlsx, {{"姓名", "身份证号", "社区"}, {"李明", "110105199001011232", "东门=一期"}});
    const QString utf16 = app.path(QStringLiteral("unicode.txt"));
    // The name ends in .txt, yet the file must count as a spreadsheet because it starts with a
    // UTF-16 byte order mark. A later test shows a .txt without one staying a text import.
    writeUtf16Text(utf16, QStringLiteral("姓名\t身份证号\t社区\r\n䶮明\t110105199001011232\t东门社区\r\n"));

    const ImportCase cases[] = {
        {"xlsx, header skipped, rare characters kept, blank row left out",
         headerXlsx,
         {QStringLiteral("李明=110105199001011232=东门社区"), QStringLiteral("𠮷祥=42010619850315019X=西关社区"),
          QStringLiteral("欧阳娜娜=440304197912310016=")},
         {2, 4, 5},
         nullptr},
        {"xlsx with inline strings and no header",
         inlineXlsx,
         {QStringLiteral("李明=110105199001011232=东门社区"), QStringLiteral("王芳=42010619850315019X=南山社区")},
         {1, 2},
         nullptr},
        {"xlsx ID stored as a float", floatIdXlsx, {}, {}, "第3行"},
        {"xlsx ID stored as a number that a double holds exactly", smallNumberXlsx, {}, {}, "第2行"},
        {"xlsx cell holding =", equalsXlsx, {}, {}, "第2行"},
        {"xls",
         fixture("applicants.xls"),
         {QStringLiteral("李明=110105199001011232=东门社区"), QStringLiteral("𠮷祥=42010619850315019X=西关社区"),
          QStringLiteral("欧阳娜娜=440304197912310016=南山社区")},
         {2, 4, 5},
         nullptr},
        {"xls ID stored as a float", fixture("applicants-numeric-id.xls"), {}, {}, "第3行"},
        {"GBK csv with quotes; ID in exponent form", fixture("applicants-gbk.csv"), {}, {}, "第5行"},
        {"tab-separated UTF-16", utf16, {QStringLiteral("䶮明=110105199001011232=东门社区")}, {2}, nullptr},
    };
    // Each case goes through the stages in order: recognise the file, read the table, guess the
    // columns, build the records.
    for (const ImportCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SpreadsheetReader::isSpreadsheet(c.path));
        const SheetTable table = SpreadsheetReader::read(c.path);
        // Reading must succeed even in the cases that expect a refusal. The error they look for
        // comes from building the records, not from opening the file.
        ASSERT_TRUE(table.ok()) << table.error.toStdString();
        const SheetRecords::Result records = SheetRecords::applicants(table, SheetColumns::guess(table), c.path);
        if (c.error) {
            EXPECT_TRUE(records.error.contains(QString::fromUtf8(c.error))) << records.error.toStdString();
            // A refusal is all or nothing: the good rows before the bad one must not be handed out
            // either.
            EXPECT_TRUE(records.lines.isEmpty());
        } else {
            EXPECT_TRUE(records.ok()) << records.error.toStdString();
            EXPECT_EQ(records.lines, c.lines);
            EXPECT_EQ(records.rowNumbers, c.rowNumbers);
        }
    }
}

// Uses the fixture that the import test refuses at row 5, which shows that the reader itself
// accepts the file and keeps its cells as text.
TEST(SpreadsheetImport, CsvFieldsKeepQuotedSeparatorsQuotesAndLineBreaks)
{
    const SheetTable table = SpreadsheetReader::read(fixture("applicants-gbk.csv"));
    ASSERT_TRUE(table.ok()) << table.error.toStdString();
    // Fatal, because the checks below index up to rows[3].
    ASSERT_EQ(table.rows.size(), 4);
    EXPECT_EQ(table.rows[1].cell(2).text, QStringLiteral("东门社区,一期"));
    EXPECT_EQ(table.rows[1].cell(3).text, QStringLiteral("两行\r\n备注"));
    // The record before this one spans two physical lines through its quoted line break, yet this
    // one is number 3. Row numbers count records, not lines of the file.
    EXPECT_EQ(table.rows[2].number, 3);
    EXPECT_EQ(table.rows[2].cell(2).text, QStringLiteral("南山\"新村\""));
    // The fourth row kept has number 5, so record 4 was left out but still counted.
    EXPECT_EQ(table.rows[3].number, 5);
}

TEST(SpreadsheetImport, DelimitedTextSplitsRecordsAndFields)
{
    // The separator is judged from the first record: "a\tb,c\td" has two tabs against one comma,
    // so the comma stays inside its field. In the blank-record case the record "," has only empty
    // fields and is dropped like the empty one, so b is kept as number 4.
    const struct
    {
        const char *name;
        QString text;
        std::vector<std::vector<const char *>> rows;
        // Needs one entry for each entry of rows, as both are read with the same index.
        QList<qsizetype> numbers;
    } cases[] = {
        {"comma, LF, no final line end", QStringLiteral("a,b\nc,d"), {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"tab wins when the first record has more tabs",
         QStringLiteral("a\tb,c\td\r\ne\tf"),
         {{"a", "b,c", "d"}, {"e", "f"}},
         {1, 2}},
        {"empty fields kept", QStringLiteral(",x,\r\n"), {{"", "x", ""}}, {1}},
        {"quoted line break counts one record",
         QStringLiteral("\"a\nb\",c\r\nd,e\r\n"),
         {{"a\nb", "c"}, {"d", "e"}},
         {1, 2}},
        {"blank records skipped but counted", QStringLiteral("a\r\n\r\n,\r\nb\r\n"), {{"a"}, {"b"}}, {1, 4}},
        {"doubled quotes", QStringLiteral("\"say \"\"hi\"\"\",x"), {{"say \"hi\"", "x"}}, {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SheetTable table = DelimitedTextReader::parse(c.text);
        // Stops here on a wrong count, before the loop indexes the table by the expected rows.
        ASSERT_EQ(size_t(table.rows.size()), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            QStringList texts;
            for (const SheetCell &cell : table.rows[i].cells)
                texts.append(cell.text);
            // Comparing whole lists also catches a lost or extra empty field: ",x," must give
            // three fields.
            EXPECT_EQ(texts, strings(c.rows[i]));
            EXPECT_EQ(table.rows[i].number, c.numbers[i]);
        }
    }
}

TEST(SpreadsheetImport, ColumnsAreGuessedFromTheHeaderRow)
{
    auto headerTable = [](const std::vector<const char *> &header) {
        SheetTable table;
        SheetRow row;
        row.number = 1;
        for (const QString &text : strings(header))
            row.cells.append(SheetCell{text, false});
        table.rows.append(row);
        return table;
    };
    const struct
    {
        std::vector<const char *> header;
        qsizetype name, id, community, house;
        qsizetype headerRow;
    } cases[] = {
        {{"序号", "姓名", "身份证号码", "所属社区"}, 1, 2, 3, -1, 0},
        {{"身份证号", "申请人姓名", "社区"}, 1, 0, 2, -1, 0},
        {{"姓 名", "公民身份号码", "房屋编号"}, 0, 1, -1, 2, 0},
        {{"房号"}, -1, -1, -1, 0, 0},
        {{"李明", "110105199001011232", "东门社区"}, 0, 1, 2, 0, -1},
        // A title above the header: its one long cell names no column, though it holds 申请人.
        {{"2026年第一批保障性住房申请人名单"}, 0, 1, 2, 0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(strings(c.header).join(u',').toStdString());
        const SheetColumns columns = SheetColumns::guess(headerTable(c.header));
        EXPECT_EQ(columns.name, c.name);
        EXPECT_EQ(columns.idNumber, c.id);
        EXPECT_EQ(columns.community, c.community);
        EXPECT_EQ(columns.house, c.house);
        EXPECT_EQ(columns.headerRow, c.headerRow);
    }
}

TEST(SpreadsheetImport, ChosenHouseColumnGivesHouseLines)
{
    TempAppFolder app(false);
    const QString path = app.path(QStringLiteral("houses.xlsx"));
    // Row 4 has a building but no house number and is left out without an error. The number 102.0
    // becomes "102", and 1=2 is accepted: unlike applicants, a house is the whole line, so numeric
    // cells and = do no harm.
    writeXlsx(path, {{"楼栋", "房屋编号"}, {"A栋", "A-101"}, {"A栋", 102.0}, {"B栋", ""}, {"B栋", "1=2"}});
    const SheetTable table = SpreadsheetReader::read(path);
    ASSERT_TRUE(table.ok());
    const SheetRecords::Result houses = SheetRecords::houses(table, SheetColumns::guess(table), path);
    ASSERT_TRUE(houses.ok()) << houses.error.toStdString();
    // The extra parentheses keep the macro from taking the commas inside the braces as further
    // arguments.
    EXPECT_EQ(houses.lines, (QStringList{QStringLiteral("A-101"), QStringLiteral("102"), QStringLiteral("1=2")}));
    EXPECT_EQ(houses.rowNumbers, (QList<qsizetype>{2, 3, 5}));
}

TEST(SpreadsheetImport, TextFilesWithoutUtf16BomStayTextImportsAndBrokenFilesAreRefused)
{
    TempAppFolder app(false);
    app.writeBytes(QStringLiteral("plain.txt"), "a=b=c\r\n");
    EXPECT_FALSE(SpreadsheetReader::isSpreadsheet(app.path(QStringLiteral("plain.txt"))));
    app.writeBytes(QStringLiteral("broken.xlsx"), "not a zip");
    app.writeBytes(QStringLiteral("broken.xls"), "not a workbook");
    // missing.csv is never written, so this covers a file that cannot be opened beside two whose
    // content does not fit their suffix. Each error must name the file.
    for (const char *name : {"broken.xlsx", "broken.xls", "missing.csv"}) {
        const SheetTable table = SpreadsheetReader::read(app.path(QString::fromUtf8(name)));
        EXPECT_FALSE(table.ok()) << name;
        EXPECT_TRUE(table.error.contains(QString::fromUtf8(name))) << table.error.toStdString();
    }
}

// A broken file is refused with a reason, never read on into a wrong or lost row.
TEST(SpreadsheetImport, HostileFilesAreRefusedNamingWhatIsWrong)
{
    TempAppFolder app(false);
    // A quote never closed would take the rest of the file into one cell.
    app.writeBytes(QStringLiteral("open-quote.csv"),
                   "姓名,身份证号\r\n李明,110105199001011232\r\n\"王芳,1\r\n赵六,2\r\n");
    const struct
    {
        QString path;
        const char *reason;
    } cases[] = {
        {app.path(QStringLiteral("open-quote.csv")), "第3行的引号"},
        // Row 2**63-1, whose next row number overflowed.
        {QStringLiteral(LOTTERY_FIXTURES_DIR "/hostile/row-number-overflow.xlsx"), "行号"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const SheetTable table = SpreadsheetReader::read(c.path);
        EXPECT_FALSE(table.ok());
        EXPECT_TRUE(table.rows.isEmpty());
        EXPECT_TRUE(table.error.contains(QString::fromUtf8(c.reason))) << table.error.toStdString();
        EXPECT_TRUE(table.error.contains(QFileInfo(c.path).fileName())) << table.error.toStdString();
    }
    // A quote closed on a later line is one cell with a line break, not an error.
    const SheetTable closed = DelimitedTextReader::parse(u"a,\"b\r\nc\"\r\nd,e\r\n");
    ASSERT_TRUE(closed.ok());
    ASSERT_EQ(closed.rows.size(), 2);
    EXPECT_EQ(closed.rows[1].number, 2);
}

} // namespace

TEST(SpreadsheetImport, CsvInGbkThatIsAlsoValidUtf8ReadsAsGbk)
{
    // 楼 in GBK is C2 A5, which UTF-8 would read as ¥: valid UTF-8 alone is no evidence.
    TempAppFolder app(false);
    QStringEncoder gbk("GB18030");
    // All other characters are ASCII and the same in both encodings, so only the 楼 bytes tell them
    // apart. Read as UTF-8, the first cell would be 1¥101.
    const QByteArray bytes = gbk.encode(QStringLiteral("1楼101,2楼202\r\n"));
    app.writeBytes(QStringLiteral("h.csv"), bytes);
    const SheetTable table = SpreadsheetReader::read(app.path(QStringLiteral("h.csv")));
    ASSERT_TRUE(table.ok()) << table.error.toStdString();
    ASSERT_EQ(table.rows.size(), 1);
    EXPECT_EQ(table.rows[0].cell(0).text, QStringLiteral("1楼101"));
    EXPECT_EQ(table.rows[0].cell(1).text, QStringLiteral("2楼202"));
}
