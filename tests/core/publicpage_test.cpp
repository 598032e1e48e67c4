#include "DrawRecord.h"
#include "Globals.h"
#include "ImportRecord.h"
#include "ImportedDay.h"
#include "PublicPage.h"
#include "RecordedDraw.h"
#include "TempAppFolder.h"
#include "WinnerRows.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The public page's data and its HTML: what it states of the records, and what it must never hold
// (a full ID number, a secret not yet revealed, markup from a list). The page in a browser is
// tested by tests/browser.
namespace {

void ok(const DrawSession::Outcome &outcome)
{
    EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
}

// Batch 1 of 4 saved and printed, batch 2 of 3 discarded, batch 3 of 3 saved; closed unless told.
QString drawDay(const TempAppFolder &app, bool close = true)
{
    Globals settings = ImportedDay::settings();
    RecordedDraw draw(app.folder(), DrawSession::Form::ApplicantsAndHouses);
    ok(draw.open(settings));
    ok(draw.showCommitment());
    ok(draw.setNotaryNumbers(QStringLiteral("6 2 5 1 3")));
    ok(draw.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("4")}));
    ok(draw.startDraw());
    ok(draw.revealDraw());
    ok(draw.save());
    ok(draw.print());
    draw.session().prepareNextBatch();
    ok(draw.applyParameters({QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("3")}));
    ok(draw.startDraw());
    ok(draw.revealDraw());
    ok(draw.discard());
    draw.session().prepareNextBatch();
    ok(draw.startDraw());
    ok(draw.revealDraw());
    ok(draw.save());
    if (close)
        ok(draw.close());
    return draw.record().path();
}

QJsonObject pageData(const TempAppFolder &app)
{
    QString error;
    const QList<WinnerRows::Group> groups = WinnerRows::read(app.folder(), {ImportedDay::group()}, true, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return PublicPage::gather(app.folder(), QStringLiteral("经济适用住房"), groups, QDateTime::currentDateTime());
}

// The JSON block of a page, parsed back.
QJsonObject embeddedData(const QByteArray &html)
{
    const QByteArray open = "<script type=\"application/json\" id=\"page-data\">";
    const qsizetype start = html.indexOf(open) + open.size();
    const qsizetype end = html.indexOf("</script>", start);
    return QJsonDocument::fromJson(html.mid(start, end - start)).object();
}

TEST(PublicPage, StatesTheRecordsFactsAndPublishesTheSavedBatchesMasked)
{
    TempAppFolder app;
    ImportedDay::importLists(app, 30, 20);
    const QString record = drawDay(app);
    const QJsonObject data = pageData(app);
    const DrawRecord::Reading reading = DrawRecord::read(record);
    ASSERT_TRUE(reading.ok());

    const QJsonArray records = data.value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), 1);
    const QJsonObject facts = records.at(0).toObject();
    EXPECT_EQ(facts.value(QStringLiteral("lastHash")).toString(), reading.lineHashes.last());
    EXPECT_EQ(facts.value(QStringLiteral("lineCount")).toInteger(), reading.lines.size());
    EXPECT_EQ(facts.value(QStringLiteral("commitment")), reading.lines.first().value(QStringLiteral("commitment")));
    EXPECT_EQ(facts.value(QStringLiteral("secret")), reading.lines.last().value(QStringLiteral("secret")));
    EXPECT_EQ(facts.value(QStringLiteral("notaryNumbers")).toString(), QStringLiteral("6 2 5 1 3"));
    EXPECT_EQ(facts.value(QStringLiteral("lists")).toArray().size(), 2);
    QStringList statuses;
    for (const QJsonValue &batch : facts.value(QStringLiteral("batches")).toArray())
        statuses.append(
            batch.toObject().value(QStringLiteral("status")).toString() +
            (batch.toObject().value(QStringLiteral("published")).toBool() ? QStringLiteral("+") : QString()));
    EXPECT_EQ(statuses, QStringList({QStringLiteral("saved+"), QStringLiteral("discarded"), QStringLiteral("saved+")}));
    const QJsonArray sheets = facts.value(QStringLiteral("sheets")).toArray();
    ASSERT_EQ(sheets.size(), 1);
    const qint64 sheetLine = sheets.at(0).toObject().value(QStringLiteral("line")).toInteger();
    EXPECT_EQ(sheets.at(0).toObject().value(QStringLiteral("hash")).toString(), reading.lineHashes.at(sheetLine - 1));

    const QJsonArray draws = data.value(QStringLiteral("draws")).toArray();
    ASSERT_EQ(draws.size(), 1);
    const QJsonArray batches = draws.at(0).toObject().value(QStringLiteral("batches")).toArray();
    ASSERT_EQ(batches.size(), 2);
    QList<qint64> ks;
    for (const QJsonValue &batch : batches) {
        EXPECT_EQ(batch.toObject().value(QStringLiteral("record")).toString(), QFileInfo(record).fileName());
        ks.append(batch.toObject().value(QStringLiteral("batch")).toInteger());
    }
    EXPECT_EQ(ks, QList<qint64>({1, 3}));
    const QJsonObject first = batches.at(0).toObject().value(QStringLiteral("rows")).toArray().at(0).toObject();
    const QJsonObject winner =
        reading.lines.at(5).value(QStringLiteral("winners")).toArray().at(0).toObject(); // batch 1's reveal
    const QStringList pieces = winner.value(QStringLiteral("applicant")).toString().split(u'=');
    EXPECT_EQ(first.value(QStringLiteral("name")).toString(), pieces.at(0));
    EXPECT_EQ(first.value(QStringLiteral("id")).toString(),
              pieces.at(1).left(4) + QString(8, u'*') + pieces.at(1).right(4));
    EXPECT_EQ(first.value(QStringLiteral("house")), winner.value(QStringLiteral("house")));

    // The page carries the same data, and no full ID number of the lists.
    const QByteArray html = PublicPage::html(data);
    EXPECT_EQ(embeddedData(html), data);
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(html.contains(ImportedDay::applicantLine(i).split(u'=').at(1).toUtf8())) << i;
}

TEST(PublicPage, HoldsNoSecretBeforeTheClosingLineRevealsIt)
{
    TempAppFolder app;
    ImportedDay::importLists(app, 30, 20);
    const QString record = drawDay(app, false);
    const QByteArray secret = DrawRecord::readSecret(record).toHex();
    ASSERT_EQ(secret.size(), 64);
    const QJsonObject data = pageData(app);
    const QJsonObject facts = data.value(QStringLiteral("records")).toArray().at(0).toObject();
    EXPECT_FALSE(facts.value(QStringLiteral("closed")).toBool());
    EXPECT_FALSE(facts.contains(QStringLiteral("secret")));
    const QByteArray html = PublicPage::html(data);
    EXPECT_FALSE(html.contains(secret)) << "the secret is in the page";
    EXPECT_FALSE(html.contains(secret.toUpper()));
}

TEST(PublicPage, TextFromTheListsNeverBecomesMarkup)
{
    TempAppFolder app;
    const QStringList lines{QStringLiteral("</script><!--<script>x()</script>=110101199001011237=东门&amp;社区"),
                            QStringLiteral("<b>王</b>=110101199001011253=\"南湖\"")};
    const QString file = QStringLiteral("数据库/摇号数据/%1申购名单.txt").arg(ImportedDay::group());
    app.writeText(file, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n"));
    QString error;
    ASSERT_EQ(ImportRecord::recordStore(app.folder(), ImportedDay::group(), {app.path(file)}, {2}, &error).size(), 1);
    Globals settings = ImportedDay::settings();
    {
        RecordedDraw draw(app.folder(), DrawSession::Form::Applicants);
        ok(draw.open(settings));
        ImportedDay::fixNotaryNumbers(draw);
        ok(draw.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2")}));
        ok(draw.startDraw());
        ok(draw.revealDraw());
        ok(draw.save());
        ok(draw.close());
    }
    const QList<WinnerRows::Group> groups = WinnerRows::read(app.folder(), {ImportedDay::group()}, false, &error);
    const QJsonObject data = PublicPage::gather(app.folder(), QStringLiteral("<i>经济</i>&住房"), groups, QDateTime());
    const QByteArray html = PublicPage::html(data);
    // The page's own markup has exactly its two script blocks; the names are inside JSON strings only.
    EXPECT_EQ(html.count("</script>"), 2);
    EXPECT_EQ(html.count("<!--"), 1); // the template's own comment
    EXPECT_FALSE(html.contains("<b>"));
    EXPECT_TRUE(html.contains("<title>&lt;i&gt;经济&lt;/i&gt;&amp;住房公开摇号结果公示</title>"));
    QStringList names;
    for (const QJsonValue &row : embeddedData(html)
                                     .value(QStringLiteral("draws"))
                                     .toArray()
                                     .at(0)
                                     .toObject()
                                     .value(QStringLiteral("batches"))
                                     .toArray()
                                     .at(0)
                                     .toObject()
                                     .value(QStringLiteral("rows"))
                                     .toArray())
        names.append(row.toObject().value(QStringLiteral("name")).toString());
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("</script><!--<script>x()</script>"), QStringLiteral("<b>王</b>")}));
}

TEST(PublicPage, APageFileNameEndsInHtml)
{
    EXPECT_EQ(PublicPage::withSuffix(QStringLiteral("/u/公示")), QStringLiteral("/u/公示.html"));
    EXPECT_EQ(PublicPage::withSuffix(QStringLiteral("/u/a.HTM")), QStringLiteral("/u/a.HTM"));
    EXPECT_TRUE(PublicPage::isPagePath(QStringLiteral("a.html")));
    EXPECT_FALSE(PublicPage::isPagePath(QStringLiteral("a.xlsx")));
}

} // namespace
