#include "Globals.h"
#include "SettingsFile.h"
#include "TempAppFolder.h"
#include "TextFile.h"

#include <gtest/gtest.h>

namespace {

QString sevenLines(const QString &first, const QString &drawForm, const QString &groupType, const QString &last)
{
    return first + QStringLiteral("\r\n摇号形式=") + drawForm + QStringLiteral("\r\n分组类型=") + groupType +
           QStringLiteral("\r\n第一组名称=一居室\r\n第二组名称=二居室\r\n第三组名称=三居室\r\n") + last +
           QStringLiteral("\r\n");
}

// What a successful read must leave in Globals. Group names have no field because the rows share
// them, and the loop compares them with literals.
struct ReadCase
{
    const char *name;
    QString text;
    QString scrollText;
    int drawForm;
    int groupType;
    QString drawTitle;
};

TEST(SettingsFile, StartupReadTakesLinesByPosition)
{
    const ReadCase cases[] = {
        {"example", TempAppFolder::defaultSettingsText(), QString(), 0, 2, QStringLiteral("Velmora经济适用住房")},
        {"space after = kept",
         sevenLines(QStringLiteral("滚动字幕=  x  "), QStringLiteral("0"), QStringLiteral("1"),
                    QStringLiteral("  摇号名称= 名称  ")),
         QStringLiteral("  x"), 0, 1, QStringLiteral("Velmora 名称")},
        {"keys never compared",
         sevenLines(QStringLiteral("foo=bar"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("other=名")),
         QStringLiteral("bar"), 0, 2, QStringLiteral("Velmora名")},
        {"blank first line",
         sevenLines(QStringLiteral("   "), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("摇号名称=x")),
         QString(), 0, 2, QStringLiteral("Velmorax")},
        {"out of range values kept",
         sevenLines(QStringLiteral("滚动字幕="), QStringLiteral("7"), QStringLiteral("5"), QStringLiteral("摇号名称=")),
         QString(), 7, 5, QStringLiteral("Velmora")},
        {"numbers with spaces",
         sevenLines(QStringLiteral("滚动字幕="), QStringLiteral(" 1 "), QStringLiteral("2"),
                    QStringLiteral("摇号名称=")),
         QString(), 1, 2, QStringLiteral("Velmora")},
        {"fractions rounded to the even neighbour",
         sevenLines(QStringLiteral("滚动字幕="), QStringLiteral("0.6"), QStringLiteral("2.5"),
                    QStringLiteral("摇号名称=")),
         QString(), 1, 2, QStringLiteral("Velmora")},
        {"lines after the seventh ignored", TempAppFolder::defaultSettingsText() + QStringLiteral("rubbish\r\n"),
         QString(), 0, 2, QStringLiteral("Velmora经济适用住房")},
    };
    for (const ReadCase &c : cases) {
        TempAppFolder app(false);
        app.writeText(QStringLiteral("Parameter.ini"), c.text);
        Globals g;
        QString error;
        ASSERT_TRUE(SettingsFile::readStartup(app.path(QStringLiteral("Parameter.ini")), g, &error))
            << c.name << error.toStdString();
        EXPECT_EQ(g.ScrollText, c.scrollText) << c.name;
        EXPECT_EQ(g.DrawForm, c.drawForm) << c.name;
        EXPECT_EQ(g.GroupType, c.groupType) << c.name;
        EXPECT_EQ(g.GroupName1, QStringLiteral("一居室")) << c.name;
        EXPECT_EQ(g.GroupName3, QStringLiteral("三居室")) << c.name;
        EXPECT_EQ(g.DrawTitle, c.drawTitle) << c.name;
    }
}

// Parameter.ini edited on Linux or Mac (LF), or re-saved by Notepad as UTF-8, reads as written.
TEST(SettingsFile, LineFeedsAndUtf8AreReadLikeTheProgramsOwnFile)
{
    const QString text = TempAppFolder::defaultSettingsText();
    QString lf = text;
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QByteArray files[] = {lf.toUtf8(), QByteArray("\xEF\xBB\xBF") + text.toUtf8(), text.toUtf8(),
                                TextFile::encode(lf)};
    for (const QByteArray &bytes : files) {
        TempAppFolder app(false);
        app.writeBytes(QStringLiteral("Parameter.ini"), bytes);
        Globals g;
        QString error;
        ASSERT_TRUE(SettingsFile::readStartup(app.path(QStringLiteral("Parameter.ini")), g, &error))
            << error.toStdString();
        EXPECT_EQ(g.GroupType, 2);
        EXPECT_EQ(g.GroupName1, QStringLiteral("一居室"));
        EXPECT_EQ(g.GroupName3, QStringLiteral("三居室"));
        EXPECT_EQ(g.DrawTitle, QStringLiteral("Velmora经济适用住房"));
    }
}

TEST(SettingsFile, BlankFirstLineKeepsEarlierScrollText)
{
    TempAppFolder app(false);
    app.writeText(QStringLiteral("Parameter.ini"),
                  sevenLines(QString(), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("摇号名称=x")));
    Globals g;
    g.ScrollText = QStringLiteral("earlier");
    QString error;
    ASSERT_TRUE(SettingsFile::readStartup(app.path(QStringLiteral("Parameter.ini")), g, &error));
    EXPECT_EQ(g.ScrollText, QStringLiteral("earlier"));
}

struct ErrorCase
{
    const char *name;
    QString text;
    // Fragment the message must contain: the number of lines found, the number of the bad line, or
    // the offending names in their quotes. The other wording is free to change.
    QString mustMention;
};

TEST(SettingsFile, MalformedFilesAreErrorsNamingFileAndLine)
{
    const ErrorCase cases[] = {
        {"six lines", QStringLiteral("a=\r\nb=0\r\nc=2\r\nd=x\r\ne=y\r\nf=z\r\n"), QStringLiteral("6行")},
        {"line 4 without =", QStringLiteral("a=\r\nb=0\r\nc=2\r\n一居室\r\ne=y\r\nf=z\r\ng=h\r\n"),
         QStringLiteral("第4行")},
        {"line 1 without =", QStringLiteral("滚动\r\nb=0\r\nc=2\r\nd=x\r\ne=y\r\nf=z\r\ng=h\r\n"),
         QStringLiteral("第1行")},
        {"empty draw form", sevenLines(QStringLiteral("a="), QString(), QStringLiteral("2"), QStringLiteral("g=h")),
         QStringLiteral("第2行")},
        {"non-numeric group type",
         sevenLines(QStringLiteral("a="), QStringLiteral("0"), QStringLiteral("二"), QStringLiteral("g=h")),
         QStringLiteral("第3行")},
        {"overflowing group type",
         sevenLines(QStringLiteral("a="), QStringLiteral("0"), QStringLiteral("40000"), QStringLiteral("g=h")),
         QStringLiteral("第3行")},
        {"blank line 7", QStringLiteral("a=\r\nb=0\r\nc=2\r\nd=x\r\ne=y\r\nf=z\r\n   \r\n"), QStringLiteral("第7行")},
        // Names that would be cut, leave the data folder or share another group's files.
        {"draw name with =", QStringLiteral("a=\r\nb=0\r\nc=2\r\nd=x\r\ne=y\r\nf=z\r\n摇号名称=A=B\r\n"),
         QStringLiteral("第7行")},
        {"group name with =", QStringLiteral("a=\r\nb=0\r\nc=2\r\nd=x\r\ne=y=1\r\nf=z\r\ng=h\r\n"),
         QStringLiteral("第5行")},
        {"relative path", QStringLiteral("a=\r\nb=0\r\nc=2\r\nd=../escape\r\ne=y\r\nf=z\r\ng=h\r\n"),
         QStringLiteral("第4行的组名称“../escape”")},
        {"absolute path", QStringLiteral("a=\r\nb=0\r\nc=2\r\nd=x\r\ne=y\r\nf=/tmp/z\r\ng=h\r\n"),
         QStringLiteral("第6行")},
        {"dot dot", QStringLiteral("a=\r\nb=0\r\nc=2\r\nd=x\r\ne=..\r\nf=z\r\ng=h\r\n"), QStringLiteral("第5行")},
        {"control character", QStringLiteral("a=\r\nb=0\r\nc=2\r\nd=x\te\r\ne=y\r\nf=z\r\ng=h\r\n"),
         QStringLiteral("第4行")},
        {"alternate suffix", QStringLiteral("a=\r\nb=0\r\nc=2\r\nd=一居室\r\ne=一居室候补\r\nf=z\r\ng=h\r\n"),
         QStringLiteral("第5行的组名称“一居室候补”")},
        {"same name", QStringLiteral("a=\r\nb=0\r\nc=2\r\nd=一居室\r\ne=y\r\nf=一居室\r\ng=h\r\n"),
         QStringLiteral("“一居室”和“一居室”")},
        {"same name but case", QStringLiteral("a=\r\nb=0\r\nc=1\r\nd=Room A\r\ne=room a\r\nf=z\r\ng=h\r\n"),
         QStringLiteral("“Room A”和“room a”")},
    };
    for (const ErrorCase &c : cases) {
        TempAppFolder app(false);
        app.writeText(QStringLiteral("Parameter.ini"), c.text);
        Globals g;
        QString error;
        EXPECT_FALSE(SettingsFile::readStartup(app.path(QStringLiteral("Parameter.ini")), g, &error)) << c.name;
        EXPECT_TRUE(error.contains(QStringLiteral("Parameter.ini"))) << c.name << error.toStdString();
        EXPECT_TRUE(error.contains(c.mustMention)) << c.name << error.toStdString();
    }
    // Nothing has written Parameter.ini here, so the read itself fails; there is no line to point
    // at and only the file is named.
    TempAppFolder empty(false);
    Globals g;
    QString error;
    EXPECT_FALSE(SettingsFile::readStartup(empty.path(QStringLiteral("Parameter.ini")), g, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Parameter.ini")));
}

TEST(SettingsFile, NamesOfGroupsNotInUseMayRepeat)
{
    // One group: the hidden names are never used as file names.
    TempAppFolder app(false);
    app.writeText(QStringLiteral("Parameter.ini"),
                  QStringLiteral("a=\r\nb=0\r\nc=0\r\nd=一居室\r\ne=一居室\r\nf=一居室\r\ng=h\r\n"));
    Globals g;
    QString error;
    EXPECT_TRUE(SettingsFile::readStartup(app.path(QStringLiteral("Parameter.ini")), g, &error)) << error.toStdString();
}

TEST(SettingsFile, WriteTrimsValuesAndNeverStoresThePrefix)
{
    TempAppFolder app(false);
    SettingsFile::Fields fields;
    fields.scrollText = QStringLiteral("  欢迎  ");
    fields.drawFormIndex = 1;
    fields.groupTypeIndex = 0;
    fields.groupName1 = QStringLiteral(" 一居室 ");
    fields.groupName2 = QStringLiteral("   ");
    fields.groupName3 = QStringLiteral("三居室");
    fields.drawName = QStringLiteral("经济适用住房 ");
    QString error;
    ASSERT_TRUE(SettingsFile::write(app.path(QStringLiteral("Parameter.ini")), fields, &error));
    EXPECT_EQ(
        app.readText(QStringLiteral("Parameter.ini")),
        QStringLiteral(
            "滚动字幕=欢迎\r\n摇号形式=1\r\n分组类型=0\r\n第一组名称=一居室\r\n第二组名称=\r\n第三组名称=三居室\r\n"
            "摇号名称=经济适用住房\r\n投影显示身份证号=遮蔽\r\n"));
    Globals g;
    ASSERT_TRUE(SettingsFile::readStartup(app.path(QStringLiteral("Parameter.ini")), g, &error));
    EXPECT_EQ(g.DrawTitle, QStringLiteral("Velmora经济适用住房"));
}

TEST(SettingsFile, NoDrawFormSelectedStillWritesAReadableFile)
{
    TempAppFolder app(false);
    SettingsFile::Fields fields;
    fields.groupTypeIndex = 2;
    fields.groupName1 = QStringLiteral("x");
    fields.groupName2 = QStringLiteral("y");
    fields.groupName3 = QStringLiteral("z");
    QString error;
    ASSERT_TRUE(SettingsFile::write(app.path(QStringLiteral("Parameter.ini")), fields, &error));
    Globals g;
    // Starts at 1 so that the 0 expected below can only come from the file.
    g.DrawForm = 1;
    ASSERT_TRUE(SettingsFile::readStartup(app.path(QStringLiteral("Parameter.ini")), g, &error)) << error.toStdString();
    EXPECT_EQ(g.DrawForm, 0);
}

} // namespace

// Line 8 says how the draw screens show ID numbers: only 完整 shows them whole. A file of seven
// lines (as every older one) keeps them masked, and lines 1 to 7 mean the same with or without it.
TEST(SettingsFile, EighthLineChoosesFullOrMaskedIdsOnTheProjector)
{
    const QString seven = QStringLiteral("滚动字幕=欢迎\r\n摇号形式=1\r\n分组类型=2\r\n第一组名称=一居室\r\n"
                                         "第二组名称=二居室\r\n第三组名称=三居室\r\n摇号名称=经济适用住房\r\n");
    const struct
    {
        QString eighth;
        bool full;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("投影显示身份证号=遮蔽\r\n"), false},
        {QStringLiteral("投影显示身份证号=完整\r\n"), true},
        {QStringLiteral("  投影显示身份证号=完整  \r\n"), true},
        {QStringLiteral("投影显示身份证号=全部\r\n"), false},
        {QStringLiteral("投影显示身份证号\r\n"), false},
        {QStringLiteral("\r\n"), false},
    };
    for (const auto &c : cases) {
        TempAppFolder app(false);
        app.writeText(QStringLiteral("Parameter.ini"), seven + c.eighth);
        Globals g;
        g.ProjectorFullIds = !c.full;
        QString error;
        ASSERT_TRUE(SettingsFile::readStartup(app.path(QStringLiteral("Parameter.ini")), g, &error))
            << c.eighth.toStdString() << error.toStdString();
        EXPECT_EQ(g.ProjectorFullIds, c.full) << c.eighth.toStdString();
        EXPECT_EQ(g.ScrollText, QStringLiteral("欢迎"));
        EXPECT_EQ(g.DrawForm, 1);
        EXPECT_EQ(g.GroupType, 2);
        EXPECT_EQ(g.GroupName3, QStringLiteral("三居室"));
        EXPECT_EQ(g.DrawTitle, QStringLiteral("Velmora经济适用住房"));
    }
    // Written back: seven lines as before, then line 8.
    SettingsFile::Fields fields;
    fields.drawFormIndex = 0;
    fields.groupName1 = QStringLiteral("一居室");
    for (const bool full : {false, true}) {
        fields.projectorFullIds = full;
        const QStringList lines = SettingsFile::text(fields).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 9); // eight lines and the line end after the last
        EXPECT_EQ(lines[6], QStringLiteral("摇号名称="));
        EXPECT_EQ(lines[7], full ? QStringLiteral("投影显示身份证号=完整") : QStringLiteral("投影显示身份证号=遮蔽"));
    }
}
