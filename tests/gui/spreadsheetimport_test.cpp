#include "ApplicantAndHouseSourcePicker.h"
#include "ApplicantImportScreen.h"
#include "ApplicantSourcePicker.h"
#include "DrawDataFiles.h"
#include "Globals.h"
#include "ImportLists.h"
#include "ImportedDay.h"
#include "ListCheckDialog.h"
#include "LongListView.h"
#include "MenuCommands.h"
#include "RandomSource.h"
#include "RecordedDraw.h"
#include "XlsxReader.h"
#include "DelimitedTextReader.h"
#include "ChineseIdNumber.h"
#include "ScriptedDialogs.h"
#include "SheetColumnDialog.h"
#include "SourcePreview.h"
#include "SpreadsheetReader.h"
#include "TempAppFolder.h"
#include "TextLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The folder comes from a macro the build must define as a string literal, since it is joined to
// the slash at compile time.
QString fixture(const char *name)
{
    return QStringLiteral(LOTTERY_FIXTURES_DIR "/") + QString::fromUtf8(name);
}

// Starts from a default-constructed Globals so that values set by an earlier test in the same
// process, such as DrawForm or DrawTitle, do not carry over.
void setGroups()
{
    globals() = Globals{};
    globals().GroupName1 = QStringLiteral("一居室");
    globals().GroupName2 = QStringLiteral("二居室");
    globals().GroupName3 = QStringLiteral("三居室");
    globals().GroupType = 2;
    globals().MenuChoice = 1;
}

// Common setup for most tests here. Members are built in declaration order: the folder comes
// before the lists that use it, and the dialogs and random source come before the services that
// keep pointers to them. The constructor body runs last, so the lists take their group name as an
// argument rather than from the global settings.
struct Fixture
{
    Fixture()
    {
        setGroups();
        services = AppServices{app.folder(), &dialogs, &random};
    }
    TempAppFolder app;
    ScriptedDialogs dialogs;
    // A fixed seed keeps whatever draws on this source repeatable from run to run.
    SeededRandomSource random{7};
    AppServices services;
    ImportLists lists{DrawDataFiles(app.folder()), QStringLiteral("一居室"), ImportLists::Form::ApplicantsAndHouses};
};

void browseAndConfirm(ApplicantSourcePicker &picker)
{
    QTest::mouseClick(picker.button(0), Qt::LeftButton);
    QTest::mouseClick(picker.button(1), Qt::LeftButton);
}

// Each case runs the same two clicks with its own file and chooser answer. One bad row refuses the
// whole file: the two ID cases accept the chooser and still end with no lines, and the message
// names the offending row.
TEST(SpreadsheetPicker, SheetRowsComeInThroughTheColumnChooser)
{
    const struct
    {
        const char *name;
        const char *file;
        // The answer given to the column chooser. With false the import stops quietly: no lines
        // are taken and no message is expected.
        bool chooserAccepts;
        QStringList lines;   // what the screen holds afterwards
        const char *message; // a piece of the refusal shown, or null
    } cases[] = {
        {"xls with header",
         "applicants.xls",
         true,
         {QStringLiteral("李明=110105199001011232=东门社区"), QStringLiteral("𠮷祥=42010619850315019X=西关社区"),
          QStringLiteral("欧阳娜娜=440304197912310016=南山社区")},
         nullptr},
        {"chooser cancelled", "applicants.xls", false, {}, nullptr},
        {"ID stored as a number", "applicants-numeric-id.xls", true, {}, "第3行"},
        {"CSV with an ID in exponent form", "applicants-gbk.csv", true, {}, "第5行"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so lines, dialog log and temporary folder start empty.
        Fixture f;
        f.dialogs.fileAnswers = {fixture(c.file)};
        f.dialogs.columnAnswers = {c.chooserAccepts};
        ApplicantSourcePicker picker(f.lists, f.dialogs);
        picker.show();
        browseAndConfirm(picker);
        // A fatal check, because the next line indexes the second entry: the file dialog is logged
        // first and the column chooser second.
        ASSERT_GE(f.dialogs.shown.size(), 2);
        EXPECT_EQ(f.dialogs.shown[1].kind, QStringLiteral("columns"));
        EXPECT_EQ(f.lists.applicantLines().toStringList(), c.lines);
        // Nothing taken: the picker stays open for another file.
        EXPECT_EQ(picker.isVisible(), c.lines.isEmpty());
        if (c.message) {
            EXPECT_EQ(f.dialogs.shown.last().kind, QStringLiteral("message"));
            EXPECT_TRUE(f.dialogs.lastText().contains(QString::fromUtf8(c.message)))
                << f.dialogs.lastText().toStdString();
        }
    }
}

TEST(SpreadsheetPicker, HouseSheetUsesTheChosenColumn)
{
    Fixture f;
    f.app.writeBytes(QStringLiteral("houses.csv"), "\xEF\xBB\xBF楼栋,房号\r\nA栋,A-101\r\nA栋,A-102\r\n");
    f.dialogs.fileAnswers = {fixture("applicants.xls"), f.app.path(QStringLiteral("houses.csv"))};
    ApplicantAndHouseSourcePicker picker(f.lists, f.dialogs);
    picker.show();
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(picker.button(i), Qt::LeftButton);
    EXPECT_EQ(f.lists.applicantCount(), 3);
    EXPECT_EQ(f.lists.houseLines().toStringList(), (QStringList{QStringLiteral("A-101"), QStringLiteral("A-102")}));
    EXPECT_EQ(f.dialogs.shown.last().title, QStringLiteral("houses"));
}

TEST(SheetColumnDialog, ShowsTheFirstRowsAndReturnsTheChoice)
{
    SheetTable table;
    for (int r = 1; r <= 30; ++r) {
        SheetRow row;
        row.number = r;
        row.cells = {SheetCell{QStringLiteral("人%1").arg(r)}, SheetCell{QStringLiteral("社区")},
                     SheetCell{QStringLiteral("110105199001011232")}};
        table.rows.append(row);
    }
    SheetColumns guess;
    guess.name = 0;
    guess.idNumber = 1;
    SheetColumnDialog dialog(QStringLiteral("/tmp/名单.xlsx"), table, guess, false);
    EXPECT_EQ(dialog.preview()->rowCount(), SheetColumnDialog::kPreviewRows);
    EXPECT_EQ(dialog.preview()->columnCount(), 3);
    EXPECT_EQ(dialog.preview()->item(0, 0)->text(), QStringLiteral("人1"));
    EXPECT_EQ(dialog.idBox()->currentData().toInt(), 1);
    dialog.idBox()->setCurrentIndex(3); // column C
    dialog.communityBox()->setCurrentIndex(2);
    dialog.headerRowBox()->setCurrentIndex(1); // the first row
    const SheetColumns chosen = dialog.columns();
    EXPECT_EQ(chosen.name, 0);
    EXPECT_EQ(chosen.idNumber, 2);
    EXPECT_EQ(chosen.community, 1);
    EXPECT_EQ(chosen.headerRow, 0);
    dialog.idBox()->setCurrentIndex(0); // no ID column: nothing to confirm
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_EQ(SheetColumnDialog::columnLetters(27), QStringLiteral("AB"));
}

TEST(ListCheckDialog, EveryFindingDefaultsToGoingBack)
{
    const QDate today(2026, 12, 13);
    const ListCheck::Report duplicates = ListCheck::check(
        {QStringLiteral("甲=110105199001011232=东门"), QStringLiteral("乙=110105199001011232=东门")}, {}, {}, today);
    const ListCheck::Report badId = ListCheck::check({QStringLiteral("甲=110105199001011233=东门")}, {}, {}, today);
    ListCheckDialog first(QStringLiteral("一居室"), duplicates);
    EXPECT_TRUE(first.backButton()->isDefault());
    first.waitUntilLoaded();
    EXPECT_EQ(first.findings()->model()->rowCount(), 1);
    EXPECT_EQ(first.backButton()->text(), QStringLiteral("返回修改"));
    EXPECT_EQ(first.saveButton()->text(), QStringLiteral("仍然保存"));
    // A failing check character is as much a reason to go back as a duplicate.
    ListCheckDialog second(QStringLiteral("一居室"), badId);
    EXPECT_TRUE(second.backButton()->isDefault());
    EXPECT_FALSE(second.saveButton()->isDefault());
    second.show();
    second.waitUntilLoaded();
    // 打 印 asks for the paper report and leaves the choice open.
    int printRequests = 0;
    QObject::connect(&second, &ListCheckDialog::printRequested, [&] { ++printRequests; });
    QTest::mouseClick(second.printButton(), Qt::LeftButton);
    EXPECT_EQ(printRequests, 1);
    EXPECT_TRUE(second.isVisible());
    QTest::mouseClick(second.backButton(), Qt::LeftButton);
    EXPECT_EQ(second.result(), QDialog::Rejected);
}

// A house list imported twice: a finding for every house. The dialog opens before its rows are in
// order, then shows the count of each kind and only the rows a search keeps.
TEST(ListCheckDialog, ManyFindingsShowCountsFirstAndASearchKeepsItsRows)
{
    const qsizetype houses = 50000;
    QStringList houseLines;
    for (int pass = 0; pass < 2; ++pass)
        for (qsizetype i = 0; i < houses; ++i)
            houseLines.append(QStringLiteral("%1栋%2").arg(1 + i / 100).arg(101 + i % 100));
    const ListCheck::Report report =
        ListCheck::check({QStringLiteral("甲=110105199001011233=东门")}, houseLines, {}, QDate(2026, 12, 13));
    ASSERT_EQ(report.findings.size(), houses + 1);
    ListCheckDialog dialog(QStringLiteral("一居室"), report);
    dialog.show();
    dialog.waitUntilLoaded();
    EXPECT_TRUE(dialog.summary()->text().contains(QStringLiteral("重复房屋编号 50000 处")));
    ASSERT_EQ(dialog.kindBox()->count(), 3); // all, bad ID, duplicate house
    EXPECT_EQ(dialog.kindBox()->itemText(0), QStringLiteral("全部问题（50001）"));
    QAbstractItemModel *model = dialog.findings()->model();
    ASSERT_EQ(model->rowCount(), houses + 1);
    // Applicants first, then the houses in row order.
    EXPECT_TRUE(model->index(0, 0).data().toString().startsWith(QStringLiteral("名单第1行")));
    EXPECT_TRUE(model->index(1, 0).data().toString().startsWith(QStringLiteral("房源第50001行")));
    EXPECT_TRUE(model->index(houses, 0).data().toString().startsWith(QStringLiteral("房源第100000行")));

    const struct
    {
        int kindItem;
        QString text;
        int rows;
        QString first;
    } searches[] = {
        {0, QStringLiteral("第50002行"), 1, QStringLiteral("房源第50002行")},
        {0, QStringLiteral("500栋200"), 1, QStringLiteral("房源第100000行")},
        {0, QStringLiteral("名单第"), 1, QStringLiteral("名单第1行")},     // across the list's name
        {2, QStringLiteral("名单"), 0, QString()},                       // the applicant's row is another kind
        {1, QString(), 1, QStringLiteral("名单第1行")},
        {0, QStringLiteral("没有的"), 0, QString()},
    };
    for (const auto &search : searches) {
        dialog.kindBox()->setCurrentIndex(search.kindItem);
        dialog.searchField()->setText(search.text);
        QTest::mouseClick(dialog.searchButton(), Qt::LeftButton);
        ASSERT_EQ(model->rowCount(), search.rows) << search.text.toStdString();
        EXPECT_EQ(dialog.shownLabel()->text(), QStringLiteral("显示 %1 条").arg(search.rows));
        if (search.rows > 0) {
            EXPECT_TRUE(model->index(0, 0).data().toString().startsWith(search.first)) << search.text.toStdString();
        }
    }
    // The print takes every finding, whatever the search shows.
    EXPECT_EQ(dialog.allRows().size(), houses + 1);
    QTest::mouseClick(dialog.backButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(ListCheckBeforeStore, GoingBackStoresNothingAndSavingAnywayStoresAll)
{
    Fixture f;
    const QString other = QStringLiteral("数据库/摇号数据/二居室申购名单.txt");
    const QString mine = QStringLiteral("数据库/摇号数据/一居室申购名单.txt");
    f.app.writeText(other, QStringLiteral("张三=440304197912310016=南山\r\n\r\n"));
    f.app.writeText(QStringLiteral("a.txt"),
                    QStringLiteral("李明=110105199001011232=东门\r\n王五=440304197912310016=西关\r\n"));
    ApplicantImportScreen screen(f.services);
    screen.load();
    screen.show();
    ASSERT_TRUE(screen.lists().appendApplicantFile(f.app.path(QStringLiteral("a.txt"))).ok());

    f.dialogs.checkAnswers = {false, true};
    screen.pressButton(2);
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_EQ(f.dialogs.shown[0].kind, QStringLiteral("check"));
    EXPECT_TRUE(f.dialogs.shown[0].text.contains(QStringLiteral("第2行"))) << f.dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(f.dialogs.shown[0].text.contains(QStringLiteral("二居室已存名单第1行")));
    EXPECT_TRUE(f.dialogs.lastCheck.hasDuplicateIds());
    EXPECT_FALSE(QFile::exists(f.app.path(mine)));
    EXPECT_TRUE(screen.isVisible());

    screen.pressButton(2);
    // The stored lists' fingerprints for the notary follow the success message.
    EXPECT_TRUE(f.dialogs.texts().contains(QStringLiteral("数据导入成功！")));
    EXPECT_TRUE(f.dialogs.lastText().startsWith(QStringLiteral("请公证人员记录名单指纹")));
    EXPECT_EQ(f.app.readText(mine),
              QStringLiteral("李明=110105199001011232=东门\r\n王五=440304197912310016=西关\r\n\r\n"));
    EXPECT_EQ(f.app.readText(other), QStringLiteral("张三=440304197912310016=南山\r\n\r\n"));
}

TEST(ExportResultsMenu, WritesMaskedForThePublicAndFullOnRequest)
{
    Fixture f;
    f.app.writeText(QStringLiteral("数据库/中签数据/一居室中签名单.txt"),
                    TextLayout::DrawRow(1, QStringLiteral("李明=110105199001011232=东门社区")) +
                        QStringLiteral("\r\n"));
    QWidget window;
    MenuCommands commands(f.services, &window);
    const struct
    {
        // The answer to whether the export is for the public: true masks the IDs, false writes
        // them in full.
        bool publicAnswer;
        const char *file;
        bool fullIds;
    } cases[] = {{true, "out.csv", false}, {false, "full.csv", true}};
    for (const auto &c : cases) {
        f.dialogs.clear();
        f.dialogs.fileAnswers = {f.app.path(QString::fromUtf8(c.file))};
        f.dialogs.questionAnswers = {c.publicAnswer};
        commands.exportResults();
        // Only one group has results here, so no group choice is asked. The three dialogs are the
        // save dialog, the masking question and the closing message.
        ASSERT_EQ(f.dialogs.shown.size(), 3);
        EXPECT_EQ(f.dialogs.shown[1].text, MenuCommands::exportMaskQuestion());
        EXPECT_TRUE(f.dialogs.lastText().contains(QString::fromUtf8(c.file)));
        const QByteArray bytes = f.app.readBytes(QString::fromUtf8(c.file));
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        EXPECT_EQ(bytes.contains("110105199001011232"), c.fullIds);
        // A masked ID keeps its first four and last four characters. Checking for both forms makes
        // sure exactly one of them is in the file.
        EXPECT_EQ(QString::fromUtf8(bytes).contains(QStringLiteral("1101********1232")), !c.fullIds);
    }

    // A public notice: always masked, so nothing is asked.
    f.dialogs.clear();
    f.dialogs.fileAnswers = {f.app.path(QStringLiteral("notice.pdf"))};
    commands.exportResults();
    ASSERT_EQ(f.dialogs.shown.size(), 2);
    EXPECT_EQ(f.dialogs.shown[0].kind, QStringLiteral("save"));
    EXPECT_TRUE(f.app.readBytes(QStringLiteral("notice.pdf")).startsWith("%PDF"));

    // No suffix: an Excel workbook; nothing saved yet: nothing to export.
    f.dialogs.clear();
    f.dialogs.fileAnswers = {f.app.path(QStringLiteral("book"))};
    commands.exportResults();
    EXPECT_TRUE(QFile::exists(f.app.path(QStringLiteral("book.xlsx"))));
    TempAppFolder empty;
    ScriptedDialogs dialogs;
    // No random source is passed, as exporting does not draw. With an empty folder the command
    // stops at one message, before asking for a file name.
    MenuCommands none(AppServices{empty.folder(), &dialogs, nullptr}, &window);
    none.exportResults();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("没有")));
}

// Batches saved as the draw screen saves them: each {batch number, winners}.
void drawAndSave(const AppFolder &folder, Globals settings, const QList<QPair<int, int>> &batches)
{
    RecordedDraw draw(folder, DrawSession::Form::ApplicantsAndHouses);
    ASSERT_TRUE(draw.open(settings).ok);
    ImportedDay::fixNotaryNumbers(draw);
    int start = 0;
    for (const auto &[number, count] : batches) {
        ASSERT_TRUE(draw.applyParameters({QString::number(number), QString::number(start), QString::number(count)}).ok);
        ASSERT_TRUE(draw.startDraw().ok);
        ASSERT_TRUE(draw.revealDraw().ok);
        ASSERT_TRUE(draw.save().ok);
        draw.session().prepareNextBatch();
        start += count;
    }
    ASSERT_TRUE(draw.close().ok);
}

// Writes matching applicant and house lists, one house per applicant, numbered from first.
// Different ranges keep the groups' names and IDs apart. Both the community and the house text
// contain a space on purpose, to show that export does not cut them there.
void writeGroupLists(const TempAppFolder &app, const QString &group, int first, int count)
{
    QStringList applicants;
    QStringList houses;
    for (int i = first; i < first + count; ++i) {
        // Fourteen fixed digits plus a three-digit sequence make 17, and the check character added
        // below completes 18. The sequence falls within the last four characters, so IDs from
        // different groups still differ once masked. Numbers must stay below 1000 to keep the
        // length right.
        const QString id = QStringLiteral("11010119900101%1").arg(i, 3, 10, QLatin1Char('0'));
        applicants.append(QStringLiteral("申请人%1=%2=阳光花园社区 %3期")
                              .arg(i)
                              .arg(id + ChineseIdNumber::checkCharacter(id))
                              .arg(i));
        houses.append(QStringLiteral("%1栋 %2").arg(i).arg(201 + i));
    }
    app.writeText(QStringLiteral("数据库/摇号数据/") + group + QStringLiteral("申购名单.txt"),
                  applicants.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n"));
    app.writeText(QStringLiteral("数据库/摇号数据/") + group + QStringLiteral("房源编号.txt"),
                  houses.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n"));
}

// Needs the pdftotext program on the path; the final dash sends the text to standard output. If it
// cannot run the result is empty, and the checks that winners appear in the notice then fail.
QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(ExportResultsMenu, RowsCarryTheirBatchAndOneGroupOrAllCanBeChosen)
{
    Fixture f;
    globals().DrawForm = 1;
    globals().DrawTitle = QStringLiteral("经济适用住房");
    writeGroupLists(f.app, QStringLiteral("一居室"), 0, 10);
    writeGroupLists(f.app, QStringLiteral("二居室"), 100, 5);
    // Copied after the form and title are set, so both draws share them and differ only in
    // MenuChoice: 1 draws the first group and 3 the second.
    Globals one = globals();
    one.MenuChoice = 1;
    drawAndSave(f.app.folder(), one, {{1, 3}, {2, 2}});
    Globals two = globals();
    two.MenuChoice = 3;
    drawAndSave(f.app.folder(), two, {{5, 1}});
    // A row typed in by hand: no record holds it.
    const QString file = QStringLiteral("数据库/中签数据/一居室中签名单.txt");
    // Appended after the draw is closed, so the row is in the saved results but in no draw record.
    // It must still be exported, with an empty batch cell, and the closing message must count it
    // as one such row.
    f.app.writeText(
        file, f.app.readText(file) +
                  TextLayout::HouseDrawRow(99, QStringLiteral("手工=110105199001011232=东门"), QStringLiteral("9-9")) +
                  QStringLiteral("\r\n"));
    QWidget window;
    MenuCommands commands(f.services, &window);
    const QStringList choices{MenuCommands::allGroupsChoice(), QStringLiteral("一居室"), QStringLiteral("二居室")};

    // All groups, the choice it starts at: a sheet per group, each row with its batch.
    f.dialogs.fileAnswers = {f.app.path(QStringLiteral("all.xlsx"))};
    // Full IDs are asked for so that the test can mask them itself and look for them in the public
    // notice later.
    f.dialogs.questionAnswers = {false};
    commands.exportResults();
    ASSERT_GE(f.dialogs.shown.size(), 2);
    EXPECT_EQ(f.dialogs.shown[0].kind, QStringLiteral("choice"));
    EXPECT_EQ(f.dialogs.shown[0].text, MenuCommands::exportGroupQuestion());
    EXPECT_EQ(f.dialogs.lastItems, choices);
    EXPECT_TRUE(f.dialogs.lastText().contains(QStringLiteral("其中1名"))) << f.dialogs.lastText().toStdString();
    // Expected batch cells per sheet. The first group has three winners from batch 1, two from
    // batch 2 and the hand-typed row with none; the second has one from batch 5. Who wins is not
    // assumed, only how many.
    const struct
    {
        QStringList batches;
    } sheets[] = {{{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"),
                    QStringLiteral("2"), QString()}},
                  {{QStringLiteral("5")}}};
    QStringList maskedIds[2];
    for (int s = 0; s < 2; ++s) {
        const SheetTable table = XlsxReader::read(f.app.path(QStringLiteral("all.xlsx")), s);
        ASSERT_TRUE(table.ok()) << table.error.toStdString();
        // One more row than winners, for the header; data therefore starts at row 1.
        ASSERT_EQ(table.rows.size(), sheets[s].batches.size() + 1);
        for (qsizetype i = 0; i < sheets[s].batches.size(); ++i) {
            const SheetRow &row = table.rows[i + 1];
            EXPECT_EQ(row.cell(6).text, sheets[s].batches[i]) << s << " " << i;
            // The choices list begins with the all-groups entry, so sheet s belongs to entry s +
            // 1.
            EXPECT_EQ(row.cell(5).text, choices[s + 1]);
            maskedIds[s].append(ChineseIdNumber::masked(row.cell(2).text));
            // Skips the hand-typed row, whose community and house follow no pattern. For the
            // others the number after the three-character prefix gives the community: 申请人7 must
            // have 阳光花园社区 7期.
            if (row.cell(1).text.startsWith(QStringLiteral("申请人"))) {
                // The community as drawn, though it holds a space past its column.
                EXPECT_EQ(row.cell(3).text, QStringLiteral("阳光花园社区 %1期").arg(row.cell(1).text.mid(3)));
                EXPECT_TRUE(row.cell(4).text.contains(QStringLiteral("栋 ")));
            }
        }
    }

    // One group, to CSV: only its rows.
    f.dialogs.clear();
    f.dialogs.itemAnswers = {2};
    f.dialogs.fileAnswers = {f.app.path(QStringLiteral("two.csv"))};
    commands.exportResults();
    const SheetTable csv =
        DelimitedTextReader::parse(QString::fromUtf8(f.app.readBytes(QStringLiteral("two.csv")).mid(3)));
    ASSERT_EQ(csv.rows.size(), 2);
    EXPECT_EQ(csv.rows[1].cell(5).text, QStringLiteral("二居室"));
    EXPECT_EQ(csv.rows[1].cell(6).text, QStringLiteral("5"));
    // This group has no hand-typed row, so the note about rows without a batch must be absent.
    EXPECT_FALSE(f.dialogs.lastText().contains(QStringLiteral("其中")));

    // One group, as the public notice: the other group's winners are not on it.
    f.dialogs.clear();
    f.dialogs.itemAnswers = {1};
    f.dialogs.fileAnswers = {f.app.path(QStringLiteral("one.pdf"))};
    commands.exportResults();
    const QString notice = pdfText(f.app.path(QStringLiteral("one.pdf")));
    // These IDs include the hand-typed row, so the notice must list it along with the drawn
    // winners.
    for (const QString &id : maskedIds[0])
        EXPECT_TRUE(notice.contains(id)) << id.toStdString();
    EXPECT_FALSE(notice.contains(maskedIds[1].first()));

    // Cancelled at the choice: nothing else is asked, nothing written.
    f.dialogs.clear();
    f.dialogs.itemAnswers = {-1};
    f.dialogs.fileAnswers = {f.app.path(QStringLiteral("none.xlsx"))};
    commands.exportResults();
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_FALSE(QFile::exists(f.app.path(QStringLiteral("none.xlsx"))));
}

// Spreadsheets saved by LibreOffice Calc (tests/fixtures/office/make-office-fixtures.py).
QString officeFixture(const char *name)
{
    return QStringLiteral(LOTTERY_FIXTURES_DIR "/office/") + QString::fromUtf8(name);
}

// IDs typed as numbers in a column formatted "0", saved as .csv or Unicode text, have lost their
// last digits to zeros: the picker stops with the file and row named, defaulting to not taking it.
TEST(OfficeFiles, IdsRoundedBySpreadsheetsAreStoppedWithTheirRow)
{
    for (const char *file : {"numeric-id-format0.csv", "numeric-id-format0.txt"}) {
        SCOPED_TRACE(file);
        for (const bool take : {false, true}) {
            Fixture f;
            f.dialogs.fileAnswers = {officeFixture(file)};
            f.dialogs.questionAnswers = {take};
            ApplicantSourcePicker picker(f.lists, f.dialogs);
            picker.show();
            browseAndConfirm(picker);
            const auto question = std::find_if(f.dialogs.shown.begin(), f.dialogs.shown.end(),
                                               [](const auto &s) { return s.kind == QStringLiteral("question"); });
            ASSERT_NE(question, f.dialogs.shown.end());
            EXPECT_EQ(question->defaultAnswer, Dialogs::Answer::No);
            EXPECT_TRUE(question->text.contains(QStringLiteral("文件“%1”第2行").arg(QString::fromUtf8(file))))
                << question->text.toStdString();
            EXPECT_TRUE(question->text.contains(QStringLiteral("110105199001011000")));
            EXPECT_TRUE(question->text.contains(QStringLiteral("共 4 个")));
            EXPECT_EQ(f.lists.applicantCount(), take ? 5 : 0);
            if (take) {
                // Taken knowingly, the list check names every such row again and defaults to going back.
                const ListCheck::Report report =
                    ListCheck::check(f.lists.applicantLines(), {}, {}, {&f.lists.applicantOrigins(), nullptr});
                EXPECT_EQ(report.count(ListCheck::Kind::RoundedId), 4);
                EXPECT_TRUE(report.defaultsToGoingBack());
                EXPECT_TRUE(report.lines().join(u'\n').contains(
                    QStringLiteral("文件“%1”第6行（张伟 440305199211302000）").arg(QString::fromUtf8(file))))
                    << report.lines().join(u'\n').toStdString();
            }
        }
    }
}

// A GBK .csv written with characters GBK lacks holds "?" for them: the check names those rows.
TEST(OfficeFiles, QuestionMarksOfAGbkCsvAreSuspectWithTheirFileRows)
{
    Fixture f;
    f.dialogs.fileAnswers = {officeFixture("gbk-lacking.csv")};
    ApplicantSourcePicker picker(f.lists, f.dialogs);
    picker.show();
    browseAndConfirm(picker);
    ASSERT_EQ(f.lists.applicantCount(), 5) << f.dialogs.texts().join(u'\n').toStdString();
    const ListCheck::Report report =
        ListCheck::check(f.lists.applicantLines(), {}, {}, {&f.lists.applicantOrigins(), nullptr});
    EXPECT_EQ(report.count(ListCheck::Kind::MisdecodedText), 3) << report.lines().join(u'\n').toStdString();
    const QString all = report.lines().join(u'\n');
    for (int row : {3, 4, 5})
        EXPECT_TRUE(all.contains(QStringLiteral("文件“gbk-lacking.csv”第%1行").arg(row))) << all.toStdString();
}

// A merged title row above the header row, and the list on the second sheet after a note
// sheet: found without a word from the operator, every applicant exact, and each row named by
// its sheet row.
TEST(OfficeFiles, TitleRowsAndLaterSheetsAreFoundAndTheirRowsNamed)
{
    const QStringList people{
        QStringLiteral("李明=110105199001011232=东门社区"), QStringLiteral("王𫖮=42010619850315019X=南山社区"),
        QStringLiteral("䶮=440304197912310016=西关社区"), QStringLiteral("陈𬌗=320102199911110029=东门社区"),
        QStringLiteral("张伟=440305199211302465=南山社区")};
    const struct
    {
        const char *file;
        qsizetype firstRow;
    } cases[] = {{"title-header.xlsx", 3}, {"title-header.xls", 3}, {"second-sheet.xlsx", 2}, {"second-sheet.xls", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        Fixture f;
        f.dialogs.fileAnswers = {officeFixture(c.file)};
        ApplicantSourcePicker picker(f.lists, f.dialogs);
        picker.show();
        browseAndConfirm(picker);
        EXPECT_EQ(f.lists.applicantLines().toStringList(), people) << f.dialogs.texts().join(u'\n').toStdString();
        ASSERT_EQ(f.lists.applicantCount(), people.size());
        const qsizetype last = people.size() - 1;
        const std::vector<RowOrigins::Origin> origins =
            f.lists.applicantOrigins().origins(f.lists.applicantLines(), std::vector<qsizetype>{0, last});
        EXPECT_EQ(origins[0].row, c.firstRow);
        EXPECT_EQ(origins[1].row, c.firstRow + last);
        EXPECT_EQ(origins[1].path, officeFixture(c.file));
    }
}

TEST(OfficeFiles, TheChooserNamesEverySheetAndReadsTheOneChosen)
{
    const QString path = officeFixture("second-sheet.xlsx");
    const SheetTable notes = SpreadsheetReader::read(path, 0);
    ASSERT_TRUE(notes.ok()) << notes.error.toStdString();
    EXPECT_EQ(notes.sheetNames, (QStringList{QStringLiteral("说明"), QStringLiteral("申请人")}));
    SheetColumnDialog dialog(path, notes, SheetColumns::guess(notes), false);
    dialog.setSheetReader([&](int sheet) { return SpreadsheetReader::read(path, sheet); });
    EXPECT_EQ(dialog.sheetBox()->count(), 2);
    EXPECT_TRUE(dialog.sheetBox()->isEnabled());
    EXPECT_EQ(dialog.headerRowBox()->currentData().toInt(), -1);
    dialog.sheetBox()->setCurrentIndex(1);
    EXPECT_EQ(dialog.preview()->rowCount(), 6);
    EXPECT_EQ(dialog.preview()->item(0, 1)->text(), QStringLiteral("身份证号码"));
    const SheetColumns chosen = dialog.columns();
    EXPECT_EQ(chosen.sheet, 1);
    EXPECT_EQ(chosen.headerRow, 0);
    EXPECT_EQ(chosen.idNumber, 1);
    // A title row: the header is the row below it, and choosing no header leaves the columns as they were.
    const SheetTable titled = SpreadsheetReader::read(officeFixture("title-header.xlsx"));
    SheetColumnDialog second(path, titled, SheetColumns::guess(titled), false);
    EXPECT_EQ(second.headerRowBox()->currentText().left(4), QStringLiteral("第2行："));
    second.headerRowBox()->setCurrentIndex(0);
    EXPECT_EQ(second.columns().headerRow, -1);
    EXPECT_EQ(second.columns().idNumber, 1);
}

} // namespace

namespace {

// A workbook in the picker shows its sheet's first rows, no encoding to choose and no word of one.
TEST(OfficeFiles, APickerShowsAWorkbooksSheetNotAnEncoding)
{
    Fixture f;
    ApplicantSourcePicker picker(f.lists, f.dialogs);
    picker.show();
    picker.pathBox()->setText(officeFixture("title-header.xlsx"));
    SourcePreview *preview = picker.preview();
    EXPECT_TRUE(preview->encodingChoice()->isHidden());
    EXPECT_FALSE(preview->encodingLabel()->text().contains(QStringLiteral("UTF-16")))
        << preview->encodingLabel()->text().toStdString();
    EXPECT_TRUE(preview->encodingLabel()->text().contains(QStringLiteral("工作表“名单”")));
    ASSERT_EQ(preview->previewRows()->count(), 6);
    EXPECT_TRUE(preview->previewRows()->item(1)->text().startsWith(QStringLiteral("2  姓名 | 身份证号码")));
    // A text file has its encoding back, the explanation in full.
    picker.pathBox()->setText(officeFixture("gbk-lacking.csv"));
    EXPECT_FALSE(preview->encodingChoice()->isHidden());
    EXPECT_FALSE(preview->encodingLabel()->text().isEmpty());
}

} // namespace

namespace {

// The draws of a public page, from the JSON block it carries.
QStringList pageDraws(const QByteArray &html)
{
    const QByteArray open = "<script type=\"application/json\" id=\"page-data\">";
    const qsizetype start = html.indexOf(open) + open.size();
    const QJsonObject data =
        QJsonDocument::fromJson(html.mid(start, html.indexOf("</script>", start) - start)).object();
    QStringList names;
    for (const QJsonValue &draw : data.value(QStringLiteral("draws")).toArray())
        names.append(draw.toObject().value(QStringLiteral("name")).toString());
    return names;
}

TEST(ExportResultsMenu, ThePublicPageFromItsMenuCommandOrByTheSuffixHtml)
{
    Fixture f;
    globals().DrawForm = 1;
    globals().DrawTitle = QStringLiteral("经济适用住房");
    writeGroupLists(f.app, QStringLiteral("一居室"), 0, 10);
    writeGroupLists(f.app, QStringLiteral("二居室"), 100, 5);
    Globals one = globals();
    one.MenuChoice = 1;
    drawAndSave(f.app.folder(), one, {{1, 3}});
    Globals two = globals();
    two.MenuChoice = 3;
    drawAndSave(f.app.folder(), two, {{1, 2}});
    QWidget window;
    MenuCommands commands(f.services, &window);
    const struct
    {
        bool menuCommand;
        int choice; // 0 all groups
        const char *file;
        const char *written;
        QStringList draws;
    } cases[] = {
        {true, 1, "page", "page.html", {QStringLiteral("一居室")}},
        {false, 0, "all.htm", "all.htm", {QStringLiteral("一居室"), QStringLiteral("二居室")}},
    };
    for (const auto &c : cases) {
        f.dialogs.clear();
        f.dialogs.itemAnswers = {c.choice};
        f.dialogs.fileAnswers = {f.app.path(QString::fromUtf8(c.file))};
        c.menuCommand ? commands.exportPublicPage() : commands.exportResults();
        // Which draws, where; nothing asked about masking: the page is public.
        ASSERT_EQ(f.dialogs.shown.size(), 3) << f.dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(f.dialogs.shown[1].kind, QStringLiteral("save"));
        EXPECT_EQ(f.dialogs.lastText(), QStringLiteral("公示网页已导出到“%1”。")
                                            .arg(QDir::toNativeSeparators(f.app.path(QString::fromUtf8(c.written)))));
        const QByteArray html = f.app.readBytes(QString::fromUtf8(c.written));
        EXPECT_TRUE(html.startsWith("<!DOCTYPE html>"));
        EXPECT_EQ(pageDraws(html), c.draws);
        EXPECT_FALSE(html.contains("110101199001010")) << "a full ID number";
    }
}

} // namespace
