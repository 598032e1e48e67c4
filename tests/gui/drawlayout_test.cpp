// The draw screens on a projector: the longest title, 7-digit counts and the
// longest row of the loaded lists all lie inside the screen, whole and apart,
// and message boxes over the screen are as legible as the screen.
#include "DrawScreenFixture.h"

#include "HouseDrawScreen.h"
#include "TextLayout.h"

#include <QMessageBox>

#include "WhenModal.h"

using namespace drawtest;

namespace {

// A 13-character draw name (with 候补 in the alternate draw), a 20-character
// community and a four-character name.
const QString kDrawTitle = QStringLiteral("Velmora经济适用住房");
const QString kLongLine = QStringLiteral("欧阳晓峰=110101199012319999=幸福里街道第一百二十三号社区居民委员会东");
const QString kLongHouse = QStringLiteral("12栋3单元1501");
const QString kSevenDigits = QStringLiteral("9999999");

QStringList applicantsWithTheLongLine()
{
    QStringList lines = applicantLines(30);
    lines.insert(7, kLongLine);
    return lines;
}

QStringList housesWithTheLongOne()
{
    QStringList houses;
    for (int i = 1; i <= 40; ++i)
        houses.append(QStringLiteral("1-%1").arg(100 + i));
    houses.insert(3, kLongHouse);
    return houses;
}

int advance(const QWidget *widget, const QString &text)
{
    return QFontMetrics(widget->font()).horizontalAdvance(text);
}

template <typename Screen> void expectEverythingInside(int choice, QSize size)
{
    const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height()) + " choice " +
                              std::to_string(choice) + (std::is_same_v<Screen, HouseDrawScreen> ? " house" : "");
    SCOPED_TRACE(where);
    ScreenFixture<Screen> f;
    globals().DrawTitle = kDrawTitle;
    f.writeApplicants(QStringLiteral("一居室"), applicantsWithTheLongLine());
    f.writeHouses(QStringLiteral("一居室"), housesWithTheLongOne());
    Screen &screen = f.open(choice, size);
    ASSERT_TRUE(f.loaded);
    // 7-digit counts: the number to draw from the panel, the pool counts as they would show.
    f.applyPanel(QStringLiteral("1"), QStringLiteral("0"), kSevenDigits);
    for (const char *name : {"Label3", "Label5"}) {
        if (auto *label = screen.template findChild<QLabel *>(QString::fromLatin1(name)))
            label->setText(kSevenDigits);
    }
    // The layout is redone as for any new size of the screen.
    screen.resize(size - QSize(1, 1));
    screen.resize(size);
    QApplication::processEvents();
    const QRect inside(QPoint(0, 0), size);

    // The title: whole, on one line, inside the screen; at the design size when that fits.
    const QLabel *title = f.template child<QLabel>(QStringLiteral("Label1"));
    const QString expectedTitle = kDrawTitle + QStringLiteral("一居室") +
                                  (choice % 2 == 0 ? QStringLiteral("候补") : QString()) + QStringLiteral("第1组摇号");
    EXPECT_EQ(title->text(), expectedTitle);
    EXPECT_TRUE(inside.contains(title->geometry()));
    EXPECT_LE(advance(title, title->text()), title->width());
    const QFont design = Twips::Scale(size).font(Twips::sansFamily(), 36, true);
    if (QFontMetrics(design).horizontalAdvance(title->text()) <= title->width()) {
        EXPECT_EQ(title->font().pixelSize(), design.pixelSize());
    }

    // The counters: each number whole inside its caption's blank, the captions apart and inside.
    QList<QRect> captions;
    for (const char *pair : {"Label2_0:Label3", "Label2_6:Label5", "Label2_2:Label4"}) {
        const QStringList names = QString::fromLatin1(pair).split(QLatin1Char(':'));
        auto *caption = screen.template findChild<QLabel *>(names[0]);
        auto *number = screen.template findChild<QLabel *>(names[1]);
        if (!caption)
            continue;
        ASSERT_TRUE(number) << pair;
        EXPECT_EQ(number->text(), kSevenDigits) << pair;
        EXPECT_TRUE(inside.contains(caption->geometry())) << pair;
        EXPECT_LE(advance(number, number->text()), number->width()) << pair;
        EXPECT_GE(number->x(), caption->x() + advance(caption, caption->text().section(QLatin1Char(' '), 0, 0)))
            << pair;
        EXPECT_LE(number->geometry().right(),
                  caption->geometry().right() - advance(caption, caption->text().section(QLatin1Char(' '), -1)))
            << pair;
        captions.append(caption->geometry());
    }
    for (qsizetype i = 1; i < captions.size(); ++i)
        EXPECT_LT(captions[i - 1].right(), captions[i].left()) << "counters " << i - 1 << " and " << i;

    // The rows: the longest row of the lists, with the largest row number, fits the box inside the screen.
    const RowBox *rows = f.resultBox();
    const RowBox *heading = f.template child<RowBox>(QStringLiteral("Text1"));
    EXPECT_GE(rows->x(), 0);
    EXPECT_LE(rows->geometry().right(), size.width() - 1);
    EXPECT_GE(heading->x(), 0);
    EXPECT_LE(heading->geometry().right(), size.width() - 1);
    EXPECT_LE(advance(heading, heading->text()), heading->width());
    const bool houses = std::is_same_v<Screen, HouseDrawScreen> && choice % 2 == 1;
    const QString longest = std::is_same_v<Screen, HouseDrawScreen>
                                ? TextLayout::HouseDrawRow(9999999, kLongLine, houses ? kLongHouse : QString())
                                : TextLayout::DrawRow(9999999, kLongLine);
    EXPECT_LE(advance(rows, longest), rows->width()) << longest.toStdString();
    // Heading and rows keep one font, so the columns still line up.
    EXPECT_EQ(heading->font(), rows->font());
}

TEST(DrawLayout, TitleCountersAndRowsLieInsideTheScreen)
{
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        for (const int choice : {1, 2}) {
            expectEverythingInside<DrawScreen>(choice, size);
            expectEverythingInside<HouseDrawScreen>(choice, size);
        }
    }
}

// Rows that fit the design keep the design's box and font.
TEST(DrawLayout, ShortRowsKeepTheDesign)
{
    ScreenFixture<DrawScreen> f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(20));
    f.open(1, QSize(1920, 1080));
    const Twips::Scale scale(QSize(1920, 1080));
    EXPECT_EQ(f.resultBox()->geometry().left(), scale.x(885));
    EXPECT_EQ(f.resultBox()->width(), scale.length(14280));
    EXPECT_EQ(f.resultBox()->font().pixelSize(), scale.font(Twips::monoFamily(), 26.25, true).pixelSize());
}

// A message box over the draw screen takes the screen's scaled font; over a
// window without a font of its own it keeps the default.
TEST(DrawLayout, MessageBoxesOverTheScreenAreScaled)
{
    ScreenFixture<DrawScreen> f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(20));
    DrawScreen &screen = f.open(1, QSize(1920, 1080));
    const int expected = Twips::Scale(QSize(1920, 1080)).font(Twips::sansFamily(), 15.75).pixelSize();
    EXPECT_EQ(screen.font().pixelSize(), expected);

    WidgetDialogs dialogs;
    int shownSize = 0;
    QString shownText;
    whenModal<QMessageBox>([&](QMessageBox *box) {
        ASSERT_TRUE(box);
        shownSize = box->font().pixelSize();
        shownText = box->text();
        box->accept();
    });
    dialogs.message(f.child<QWidget>(QStringLiteral("Text2")), Dialogs::systemTitle(),
                    QStringLiteral("本组结果已经保存"), Dialogs::Icon::Information);
    EXPECT_EQ(shownText, QStringLiteral("本组结果已经保存"));
    EXPECT_EQ(shownSize, expected);

    bool answeredNo = false;
    whenModal<QMessageBox>([&](QMessageBox *box) {
        ASSERT_TRUE(box);
        shownSize = box->font().pixelSize();
        box->button(QMessageBox::No)->click();
        answeredNo = true;
    });
    EXPECT_FALSE(
        dialogs.question(&screen, Dialogs::systemTitle(), QStringLiteral("摇号结果还没有保存，是否保存结果！")));
    EXPECT_TRUE(answeredNo);
    EXPECT_EQ(shownSize, expected);

    QWidget plain;
    whenModal<QMessageBox>([&](QMessageBox *box) {
        ASSERT_TRUE(box);
        shownSize = box->font().pixelSize();
        box->accept();
    });
    dialogs.message(&plain, Dialogs::systemTitle(), QStringLiteral("x"), Dialogs::Icon::None);
    EXPECT_EQ(shownSize, QApplication::font().pixelSize());
}

} // namespace
