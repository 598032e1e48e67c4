/*
 * Runs fixture bytes through the import path: EncodingDetector settles on an encoding, ImportLists
 * turns the bytes into rows, and store writes them to the group's list, which is compared byte for
 * byte with another fixture. Bytes that do not fit the encoding refuse the file with a line number
 * and add no rows. Further tests call SourceText and EncodingDetector directly, for the operator's
 * own choice and for the basis of a verdict. The last two place a foreign file where the program
 * keeps its list and read it from there.
 */
#include "DrawDataFiles.h"
#include "EncodingDetector.h"
#include "ImportLists.h"
#include "SourceText.h"
#include "TempAppFolder.h"
#include "TextFile.h"

#include <QFile>

#include <gtest/gtest.h>

// Files as housing offices make them (Excel/WPS exports, Notepad edits, Linux
// and Mac editors), each with the rows the operator must see and the bytes the
// store must leave on disk. The fixtures were made with iconv.
namespace {

using Encoding = EncodingDetector::Encoding;

const QString kGroup = QStringLiteral("一居室");
// Where store leaves the lists of kGroup inside the temporary folder. The file names start with
// the group name, so these two paths must change together with kGroup.
const QString kApplicants = QStringLiteral("数据库/摇号数据/一居室申购名单.txt");
const QString kHouses = QStringLiteral("数据库/摇号数据/一居室房源编号.txt");

// Raw bytes of a fixture, opened without the Text flag so that CR and LF arrive untouched. EXPECT
// is used because ASSERT cannot leave a function that returns a value; after a failed open the
// caller goes on with an empty array.
QByteArray fixture(const QString &name)
{
    // The build must define LOTTERY_FIXTURES_DIR as a string literal, since it is joined to the
    // literal next to it at compile time.
    QFile file(QStringLiteral(LOTTERY_FIXTURES_DIR "/encodings/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Shared by the fixtures that hold the same two applicants in different encodings, so a single
// stored file can serve as the expected result for them.
const QStringList kTwoApplicantRows = {QStringLiteral("李  明 110101199001011234 东门社区"),
                                       QStringLiteral("王  堃 110101199001012345 西关社区")};

struct SourceCase
{
    const char *file;
    // Selects the applicant or the house calls of ImportLists, and with them the stored file that
    // is compared at the end.
    bool applicants;
    Encoding encoding;
    QStringList rows;   // on screen, in file order
    const char *stored; // fixture with the bytes the store writes
};

TEST(SourceFiles, EachExportReadsAsWrittenAndIsStoredAsGb18030)
{
    const SourceCase cases[] = {
        {"gbk-applicants.txt", true, Encoding::Gb18030, kTwoApplicantRows, "stored/two-applicants.txt"},
        {"gbk-lf-applicants.txt", true, Encoding::Gb18030, kTwoApplicantRows, "stored/two-applicants.txt"},
        {"utf8-applicants.txt", true, Encoding::Utf8, kTwoApplicantRows, "stored/two-applicants.txt"},
        {"utf8-bom-applicants.txt", true, Encoding::Utf8, kTwoApplicantRows, "stored/two-applicants.txt"},
        {"utf16le-bom-applicants.txt", true, Encoding::Utf16Le,
         kTwoApplicantRows + QStringList{QStringLiteral("李  䶮 110101199001013456 南湖社区")},
         "stored/three-applicants-rare.txt"},
        // GBK that happens to be valid UTF-8 throughout (楼 is C2 A5, ¥ in UTF-8).
        {"gbk-valid-as-utf8-houses.txt",
         false,
         Encoding::Gb18030,
         {QStringLiteral("1楼101"), QStringLiteral("1楼102"), QStringLiteral("一十路庭苑园"), QStringLiteral("2楼201"),
          QStringLiteral("3楼301")},
         "stored/five-houses.txt"},
        {"utf16be-bom-houses.txt",
         false,
         Encoding::Utf16Be,
         {QStringLiteral("1楼101"), QStringLiteral("1楼102")},
         "stored/two-houses.txt"},
    };
    for (const SourceCase &c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QString::fromUtf8(c.file);
        const QByteArray bytes = fixture(name);
        // Checked apart from the import, so that a wrong guess is reported as such and not only as
        // garbled rows.
        EXPECT_EQ(EncodingDetector::detect(bytes).encoding, c.encoding);

        TempAppFolder app;
        app.writeBytes(name, bytes);
        // This form holds both lists, so the same object serves the applicant rows and the house
        // rows of the table.
        ImportLists lists(DrawDataFiles(app.folder()), kGroup, ImportLists::Form::ApplicantsAndHouses);
        const ImportLists::Append added =
            c.applicants ? lists.appendApplicantFile(app.path(name)) : lists.appendHouseFile(app.path(name));
        ASSERT_TRUE(added.ok()) << added.error.toStdString();
        QStringList rows;
        for (qsizetype i = 0; i < (c.applicants ? lists.applicantCount() : lists.houseCount()); ++i)
            rows.append(c.applicants ? lists.applicantRow(i) : lists.houseRow(i));
        EXPECT_EQ(rows, c.rows);

        QString error;
        ASSERT_TRUE(lists.store(&error)) << error.toStdString();
        // The source's line ends, byte order mark and encoding must leave no trace: the LF, UTF-8
        // and CRLF variants of the two applicants all have to end in the same stored bytes.
        EXPECT_EQ(app.readBytes(c.applicants ? kApplicants : kHouses), fixture(QString::fromUtf8(c.stored)));
    }
}

TEST(SourceFiles, MixedEncodingsAreRefusedAtTheLineThatBreaks)
{
    TempAppFolder app;
    const QString name = QStringLiteral("mixed-utf8-then-gbk-applicants.txt");
    app.writeBytes(name, fixture(name));
    ImportLists lists(DrawDataFiles(app.folder()), kGroup, ImportLists::Form::Applicants);
    const ImportLists::Append added = lists.appendApplicantFile(app.path(name));
    EXPECT_FALSE(added.ok());
    EXPECT_TRUE(added.error.contains(name)) << added.error.toStdString();
    // Line 1 is UTF-8, line 2 GBK: the detector reads the file as UTF-8 and line 2 breaks it.
    EXPECT_TRUE(added.error.contains(QStringLiteral("第2行"))) << added.error.toStdString();
    EXPECT_EQ(lists.applicantCount(), 0);
}

TEST(SourceFiles, GbkThenUtf8IsRefusedRatherThanShownAsMojibake)
{
    // The reverse order of the mixed fixture: GB18030 decodes the UTF-8 line too, as 鏉庢槑.
    TempAppFolder app;
    app.writeBytes(QStringLiteral("m.txt"),
                   fixture(QStringLiteral("gbk-applicants.txt")) + fixture(QStringLiteral("utf8-applicants.txt")));
    ImportLists lists(DrawDataFiles(app.folder()), kGroup, ImportLists::Form::Applicants);
    const ImportLists::Append added = lists.appendApplicantFile(app.path(QStringLiteral("m.txt")));
    EXPECT_FALSE(added.ok());
    EXPECT_TRUE(added.error.contains(QStringLiteral("第1行"))) << added.error.toStdString();
    EXPECT_EQ(lists.applicantCount(), 0);
}

TEST(SourceFiles, OperatorsChoiceOverridesTheDetector)
{
    const QByteArray gbk = fixture(QStringLiteral("gbk-valid-as-utf8-houses.txt"));
    // These bytes are valid in both encodings and the detector takes them for GB18030. Getting
    // 1¥101 instead of 1楼101 therefore proves that the choice was followed, and the basis Chosen
    // records that no detection decided it.
    const SourceText::Lines asUtf8 = SourceText::decode(gbk, SourceText::Choice::Utf8, QStringLiteral("h.txt"));
    ASSERT_TRUE(asUtf8.ok());
    EXPECT_EQ(asUtf8.lines.first(), QStringLiteral("1¥101"));
    EXPECT_EQ(asUtf8.verdict.basis, EncodingDetector::Basis::Chosen);

    // A choice that does not fit is refused with the line, never shown as mojibake.
    const QByteArray utf16 = fixture(QStringLiteral("utf16le-bom-applicants.txt"));
    const SourceText::Lines asGbk = SourceText::decode(utf16, SourceText::Choice::Gb18030, QStringLiteral("u.txt"));
    EXPECT_FALSE(asGbk.ok());
    EXPECT_TRUE(asGbk.error.contains(QStringLiteral("第1行"))) << asGbk.error.toStdString();
    const SourceText::Lines asUtf16 = SourceText::decode(utf16, SourceText::Choice::Utf16, QStringLiteral("u.txt"));
    ASSERT_TRUE(asUtf16.ok());
    EXPECT_EQ(asUtf16.lines.size(), 3);
    // Choice::Utf16 leaves the byte order open; the verdict tells which one was used.
    EXPECT_EQ(asUtf16.verdict.encoding, Encoding::Utf16Le);

    // The first rows only, for the picker's preview.
    const SourceText::Lines first = SourceText::decode(gbk, SourceText::Choice::Auto, QStringLiteral("h.txt"), 2);
    // The limit of 2 returns the first two of the fixture's five houses. With Auto the detector
    // decides again, so 楼 is back where the forced UTF-8 gave ¥.
    EXPECT_EQ(first.lines, (QStringList{QStringLiteral("1楼101"), QStringLiteral("1楼102")}));
}

struct DetectCase
{
    const char *name;
    QByteArray bytes;
    Encoding encoding;
    // How the encoding was arrived at. Two rows can agree on UTF-8 and still differ here, for
    // example a byte order mark against the only encoding that fits.
    EncodingDetector::Basis basis;
};

// A read watches each line of a GB18030 file for one that is clearly UTF-8 Chinese (the file
// was then mixed or mis-detected); most lines are refused by their first non-ASCII bytes.
TEST(SourceFiles, ClearUtf8LinesAreThoseOfThreeByteCharactersOnly)
{
    const QByteArray gb = TextFile::encode(QStringLiteral("张三=110101199001011234=东城"));
    // A clear line has at least one three-byte or four-byte character and, apart from ASCII,
    // nothing else. In café张三 the é takes two bytes, a form GBK characters can also have, as C2 A5
    // shows, so the whole line is no longer clear. One incomplete sequence has the same effect:
    // after E5 BC A0 the pair E4 B8 lacks its third byte. ASCII and empty lines give no evidence
    // either way.
    const struct
    {
        const char *what;
        QByteArray line;
        bool clear;
    } cases[] = {
        {"UTF-8 Chinese", QStringLiteral("张三=110101199001011234=东城").toUtf8(), true},
        {"UTF-8 Chinese after ASCII", QStringLiteral("110101=张三").toUtf8(), true},
        {"four-byte UTF-8", QByteArray("ab\xF0\x9F\x98\x80"), true},
        {"the same line in GB18030", gb, false},
        {"ASCII", QByteArray("abc=123=x"), false},
        {"empty", QByteArray(), false},
        {"a two-byte UTF-8 character beside Chinese", QStringLiteral("café张三").toUtf8(), false},
        {"a three-byte lead ending the line", QByteArray("abc\xE5"), false},
        {"a three-byte lead before ASCII", QByteArray("\xE5\x41\x42"), false},
        {"a three-byte lead cut short later", QByteArray("\xE5\xBC\xA0\xE4\xB8"), false},
        {"a lead above U+10FFFF", QByteArray("\xF5\x80\x80\x80"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EncodingDetector::isClearUtf8Line(c.line), c.clear) << c.what;
}

// Plain ASCII has the same bytes in GB18030 and UTF-8, so it is reported as GB18030 with a basis
// of its own. Basis::Detector marks input where more than one encoding was possible, OnlyFit input
// where the others failed to decode.
TEST(SourceFiles, DetectorVerdicts)
{
    using Basis = EncodingDetector::Basis;
    const QString chinese = QStringLiteral("王五=1=东门社区\r\n");
    // The 1楼101 literal is split after \xA5 because a hex escape takes in every hex digit that
    // follows, and \xA5101 would be read as one character. In the last row utf16() gives two bytes
    // per unit in the machine's own order, hence size() * 2 and a little-endian result on a
    // little-endian machine.
    const DetectCase cases[] = {
        {"ascii", QByteArray("A101\r\nB202\r\n"), Encoding::Gb18030, Basis::PlainAscii},
        {"gbk 1楼101",
         QByteArray("1\xC2\xA5"
                    "101\r\n"),
         Encoding::Gb18030, Basis::Detector},
        {"gbk single characters", QByteArray("\xD2\xBB\xCA\xAE\xC2\xB7\xCD\xA5\xD4\xB7\xD4\xB0\r\n"), Encoding::Gb18030,
         Basis::Detector},
        // GB18030 decodes these UTF-8 bytes too: the detector decides.
        {"utf-8", chinese.toUtf8(), Encoding::Utf8, Basis::Detector},
        {"utf-8 only fit", QStringLiteral("一居室=1=东门\r\n").toUtf8(), Encoding::Utf8, Basis::OnlyFit},
        {"utf-8 bom", QByteArray("\xEF\xBB\xBF") + chinese.toUtf8(), Encoding::Utf8, Basis::ByteOrderMark},
        {"utf-16le without bom", QByteArray(reinterpret_cast<const char *>(chinese.utf16()), chinese.size() * 2),
         Encoding::Utf16Le, Basis::Detector},
    };
    for (const DetectCase &c : cases) {
        const EncodingDetector::Verdict verdict = EncodingDetector::detect(c.bytes);
        EXPECT_EQ(verdict.encoding, c.encoding) << c.name;
        EXPECT_EQ(verdict.basis, c.basis) << c.name;
    }
}

// ---- the program's own files, re-saved by an editor ----------------------

TEST(SourceFiles, NotepadResavedStoredListReadsBackAndIsRewrittenAsGb18030)
{
    TempAppFolder app;
    // Written straight to the path of the stored list, so readBack meets it as the program's own
    // file and not as an import.
    app.writeBytes(kApplicants, fixture(QStringLiteral("notepad-resaved-stored-list.txt")));
    ImportLists lists(DrawDataFiles(app.folder()), kGroup, ImportLists::Form::Applicants);
    const ImportLists::ReadBack back = lists.readBack();
    ASSERT_TRUE(back.error.isEmpty()) << back.error.toStdString();
    // Expected in the reverse of the import fixtures' order, so rows taken from anywhere but this
    // file would be noticed.
    EXPECT_EQ(lists.applicantRows(), (QStringList{kTwoApplicantRows[1], kTwoApplicantRows[0]}));
    QString error;
    // store writes what the object holds, so readBack has to fill it first. The rewritten file is
    // GB18030 again, whatever encoding the editor had saved.
    ASSERT_TRUE(lists.store(&error)) << error.toStdString();
    EXPECT_EQ(app.readBytes(kApplicants), fixture(QStringLiteral("stored/notepad-resaved-rewritten.txt")));
}

// The same mixed bytes as in the import test, now in place of the stored list and read through
// DrawDataFiles. The result carries no lines, not even the good first one, so a caller cannot go
// on with half a list.
TEST(SourceFiles, StoredListThatFitsNoEncodingIsRefusedWithFileAndLine)
{
    TempAppFolder app;
    app.writeBytes(kApplicants, fixture(QStringLiteral("mixed-utf8-then-gbk-applicants.txt")));
    const TextFile::ReadResult read = DrawDataFiles::readLines(app.path(kApplicants));
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.lines.isEmpty());
    EXPECT_TRUE(read.error.contains(QStringLiteral("一居室申购名单.txt"))) << read.error.toStdString();
    EXPECT_TRUE(read.error.contains(QStringLiteral("第2行"))) << read.error.toStdString();
}

} // namespace
