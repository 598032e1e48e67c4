#include "DrawDataFiles.h"
#include "ApplicantAndHouseSourcePicker.h"
#include "ImportLists.h"
#include "ScriptedDialogs.h"
#include "TempAppFolder.h"
#include "ApplicantSourcePicker.h"
#include "Dialogs.h"
#include "SourcePreview.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QListWidget>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Supplies the source files, scripted dialogs and import lists that a picker works on. A picker
// declared after the fixture is destroyed before it, so the objects it was given outlive it.
struct PickerFixture
{
    PickerFixture()
    {
        // The files cover the reading rules: a.txt has two records, an empty line and a record
        // with outer spaces; h.txt has the same for houses; the second line of bad.txt has no "=".
        // No test file called missing.txt is written, so that name serves as the unreadable
        // source.
        app.writeText(QStringLiteral("a.txt"),
                      QStringLiteral("李明=123456789012345678=东门社区\r\n\r\n  王五=2=西关  \r\n"));
        app.writeText(QStringLiteral("b.txt"), QStringLiteral("赵六=3=南湖\r\n"));
        app.writeText(QStringLiteral("h.txt"), QStringLiteral("A101\r\n  A102  \r\n\r\n"));
        app.writeText(QStringLiteral("bad.txt"), QStringLiteral("李明=1=东门\r\n王五 2 西关\r\n"));
    }
    QString path(const char *name) const { return app.path(QString::fromUtf8(name)); }

    // Declared before lists, because members are initialised in this order and lists is built from
    // app.folder().
    TempAppFolder app;
    ScriptedDialogs dialogs;
    ImportLists lists{DrawDataFiles(app.folder()), QStringLiteral("二居室"), ImportLists::Form::ApplicantsAndHouses};
};

template <typename Picker> QList<bool> enabledStates(const Picker &picker, int count)
{
    QList<bool> states;
    for (int i = 0; i < count; ++i)
        states.append(picker.button(i)->isEnabled());
    return states;
}

TEST(ApplicantSourcePicker, LooksAsDesigned)
{
    PickerFixture f;
    ApplicantSourcePicker picker(f.lists, f.dialogs);
    EXPECT_EQ(picker.objectName(), QStringLiteral("frmsjl"));
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Taluvosoft 开发"));
    EXPECT_TRUE(picker.isModal());
    EXPECT_EQ(picker.size(), QSize(569, 324)); // the frame, and the preview under it
    auto *frame = picker.findChild<QFrame *>(QStringLiteral("Frame1"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->palette().color(QPalette::Window), QColor(192, 192, 255));
    EXPECT_EQ(picker.title()->objectName(), QStringLiteral("Label1_0"));
    EXPECT_EQ(picker.title()->text(), QStringLiteral("导入二居室数据"));
    EXPECT_EQ(picker.title()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(picker.title()->font().bold());
    EXPECT_EQ(picker.findChild<QLabel *>(QStringLiteral("Label2_0"))->text(), QStringLiteral("数据地址："));
    EXPECT_EQ(picker.findChild<QLineEdit *>(QStringLiteral("Text1_0")), picker.pathBox());
    EXPECT_EQ(picker.findChild<QPushButton *>(QStringLiteral("Command1_0"))->text(), QStringLiteral("浏 览"));
    EXPECT_EQ(picker.findChild<QPushButton *>(QStringLiteral("Command1_1"))->text(), QStringLiteral("确 定"));
    EXPECT_EQ(enabledStates(picker, 2), (QList<bool>{true, false}));
    // Browse beside the path box, confirm centred under them, all inside the frame.
    EXPECT_GT(picker.button(0)->x(), picker.pathBox()->geometry().right());
    EXPECT_GT(picker.button(1)->y(), picker.pathBox()->geometry().bottom());
    EXPECT_NEAR(picker.button(1)->geometry().center().x(), frame->width() / 2, 2);
    for (QWidget *child : {static_cast<QWidget *>(picker.title()), static_cast<QWidget *>(picker.pathBox()),
                           static_cast<QWidget *>(picker.button(0)), static_cast<QWidget *>(picker.button(1))}) {
        EXPECT_EQ(child->parentWidget(), frame);
        EXPECT_TRUE(frame->rect().contains(child->geometry())) << child->objectName().toStdString();
    }
}

TEST(ApplicantSourcePicker, BrowseThenConfirmAppendsTheFileAndCloses)
{
    PickerFixture f;
    ApplicantSourcePicker picker(f.lists, f.dialogs);
    QSignalSpy appended(&picker, &ApplicantSourcePicker::applicantsAppended);
    picker.show();

    // A cancelled dialog changes nothing; confirming an empty box reads nothing.
    QTest::mouseClick(picker.button(0), Qt::LeftButton);
    EXPECT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_EQ(f.dialogs.shown.last().kind, QStringLiteral("open"));
    EXPECT_TRUE(picker.pathBox()->text().isEmpty());
    EXPECT_FALSE(picker.button(1)->isEnabled());
    picker.pressButton(1);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(f.lists.applicantCount(), 0);

    f.dialogs.fileAnswers = {f.path("a.txt")};
    QTest::mouseClick(picker.button(0), Qt::LeftButton);
    EXPECT_EQ(picker.pathBox()->text(), f.path("a.txt"));
    EXPECT_TRUE(picker.button(1)->isEnabled());
    QTest::mouseClick(picker.button(1), Qt::LeftButton);

    EXPECT_EQ(appended.count(), 1);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(f.lists.applicantLines().toStringList(),
              (QStringList{QStringLiteral("李明=123456789012345678=东门社区"), QStringLiteral("  王五=2=西关  ")}));
    EXPECT_EQ(f.lists.applicantRows(),
              (QStringList{QStringLiteral("李  明 123456789012345678 东门社区"), QStringLiteral("王  五 2 西关")}));
    EXPECT_EQ(f.lists.houseCount(), 0);
}

TEST(ApplicantSourcePicker, RefusedFileIsExplainedAndThePickerStaysOpen)
{
    PickerFixture f;
    ApplicantSourcePicker picker(f.lists, f.dialogs);
    QSignalSpy appended(&picker, &ApplicantSourcePicker::applicantsAppended);
    picker.show();
    for (const char *name : {"bad.txt", "missing.txt"}) {
        f.dialogs.clear();
        f.dialogs.fileAnswers = {f.path(name)};
        picker.pressButton(0);
        picker.pressButton(1);
        ASSERT_EQ(f.dialogs.shown.size(), 2) << name;
        const ScriptedDialogs::Shown &message = f.dialogs.shown.last();
        EXPECT_EQ(message.kind, QStringLiteral("message"));
        EXPECT_EQ(message.title, QStringLiteral("信息系统提示"));
        EXPECT_TRUE(message.text.contains(QString::fromUtf8(name))) << message.text.toStdString();
        EXPECT_TRUE(picker.isVisible()) << name;
        EXPECT_TRUE(picker.button(1)->isEnabled()) << name;
    }
    EXPECT_TRUE(f.dialogs.shown.last().text.contains(QStringLiteral("无法读取")));
    EXPECT_EQ(appended.count(), 0);
    EXPECT_EQ(f.lists.applicantCount(), 0);
}

// One operator action on ApplicantAndHouseSourcePicker and the picker's state after it.
struct SjdrStep
{
    const char *what;
    int button;             // Command1 index pressed
    const char *fileAnswer; // for a browse: the file chosen, null for cancel
    bool clearBox = false;  // empties the box the confirm reads, before pressing
    QList<bool> enabled;    // Command1(0..3) afterwards
    int applicants;
    int houses;
    // Whether the picker is still visible after the step; just the step that ends it sets this to
    // false.
    bool open = true;
};

TEST(ApplicantAndHouseSourcePicker, LeadsFromApplicantFilesToTheHouseFile)
{
    const SjdrStep steps[] = {
        {"confirm with empty box", 1, nullptr, false, {true, false, false, false}, 0, 0},
        {"browse cancelled", 0, nullptr, false, {true, false, false, false}, 0, 0},
        {"browse applicants", 0, "a.txt", false, {true, true, false, false}, 0, 0},
        {"confirm applicants", 1, nullptr, false, {true, false, true, false}, 2, 0},
        {"browse cancelled after reading", 0, nullptr, false, {true, false, true, false}, 2, 0},
        {"browse second applicant file", 0, "b.txt", false, {true, true, true, false}, 2, 0},
        {"confirm second file appends", 1, nullptr, false, {true, false, true, false}, 3, 0},
        {"browse houses", 2, "h.txt", false, {true, false, true, true}, 3, 0},
        {"confirm emptied house box moves back", 3, nullptr, true, {true, false, true, false}, 3, 0},
        {"browse houses again", 2, "h.txt", false, {true, false, true, true}, 3, 0},
        {"confirm houses ends the picker", 3, nullptr, false, {true, false, true, false}, 3, 2, false},
    };
    PickerFixture f;
    ApplicantAndHouseSourcePicker picker(f.lists, f.dialogs);
    QSignalSpy applicantsAppended(&picker, &ApplicantAndHouseSourcePicker::applicantsAppended);
    QSignalSpy housesAppended(&picker, &ApplicantAndHouseSourcePicker::housesAppended);
    picker.show();
    EXPECT_EQ(enabledStates(picker, 4), (QList<bool>{true, false, false, false}));
    for (const SjdrStep &step : steps) {
        if (step.fileAnswer)
            f.dialogs.fileAnswers = {f.path(step.fileAnswer)};
        if (step.clearBox)
            picker.pathBox(step.button / 2)->clear();
        picker.pressButton(step.button);
        EXPECT_EQ(enabledStates(picker, 4), step.enabled) << step.what;
        EXPECT_EQ(f.lists.applicantCount(), step.applicants) << step.what;
        EXPECT_EQ(f.lists.houseCount(), step.houses) << step.what;
        EXPECT_EQ(picker.isVisible(), step.open) << step.what;
    }
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(applicantsAppended.count(), 2);
    EXPECT_EQ(housesAppended.count(), 1);
    EXPECT_EQ(f.lists.houseLines().toStringList(), (QStringList{QStringLiteral("A101"), QStringLiteral("  A102  ")}));
    EXPECT_EQ(f.lists.applicantLines().toStringList().last(), QStringLiteral("赵六=3=南湖"));
}

TEST(ApplicantAndHouseSourcePicker, LooksAsDesignedAndClicksReachTheHandlers)
{
    PickerFixture f;
    ApplicantAndHouseSourcePicker picker(f.lists, f.dialogs);
    EXPECT_EQ(picker.objectName(), QStringLiteral("Frmsjdr"));
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Taluvo摇号系统-----Taluvosoft开发"));
    EXPECT_EQ(picker.size(), QSize(698, 455)); // the frames, and the preview under them
    EXPECT_EQ(picker.title(0)->text(), QStringLiteral("导入二居室摇号人员名单"));
    EXPECT_EQ(picker.title(1)->text(), QStringLiteral("导入二居室摇号房源编号"));
    auto *top = picker.findChild<QFrame *>(QStringLiteral("Frame1_0"));
    auto *bottom = picker.findChild<QFrame *>(QStringLiteral("Frame1_1"));
    ASSERT_TRUE(top && bottom);
    EXPECT_LT(top->geometry().bottom(), bottom->y());
    const char *names[] = {"Label1_0", "Label2_0", "Text1_0", "Command1_0", "Command1_1"};
    for (const char *name : names) {
        QWidget *upper = picker.findChild<QWidget *>(QString::fromUtf8(name));
        ASSERT_TRUE(upper) << name;
        EXPECT_EQ(upper->parentWidget(), top) << name;
    }
    EXPECT_EQ(picker.button(2)->parentWidget(), bottom);
    EXPECT_EQ(picker.button(3)->parentWidget(), bottom);
    EXPECT_EQ(picker.findChild<QLabel *>(QStringLiteral("Label2_1"))->text(), QStringLiteral("数据地址："));
    EXPECT_EQ(picker.button(2)->text(), QStringLiteral("浏 览"));
    EXPECT_EQ(picker.button(3)->text(), QStringLiteral("确 定"));

    picker.show();
    f.dialogs.fileAnswers = {f.path("a.txt"), f.path("h.txt")};
    QTest::mouseClick(picker.button(0), Qt::LeftButton);
    QTest::mouseClick(picker.button(1), Qt::LeftButton);
    QTest::mouseClick(picker.button(2), Qt::LeftButton);
    QTest::mouseClick(picker.button(3), Qt::LeftButton);
    EXPECT_EQ(f.lists.applicantCount(), 2);
    EXPECT_EQ(f.lists.houseCount(), 2);
    EXPECT_FALSE(picker.isVisible());
}

TEST(ApplicantAndHouseSourcePicker, RefusedFilesKeepThePickerWhereItWas)
{
    PickerFixture f;
    f.app.writeBytes(QStringLiteral("badhouses.txt"), QByteArray("A101\r\n\xFF\xFE\r\n"));
    ApplicantAndHouseSourcePicker picker(f.lists, f.dialogs);
    picker.show();

    f.dialogs.fileAnswers = {f.path("bad.txt")};
    picker.pressButton(0);
    picker.pressButton(1);
    EXPECT_TRUE(f.dialogs.lastText().contains(QStringLiteral("第2行"))) << f.dialogs.lastText().toStdString();
    // Nothing was read, so the houses stay closed.
    EXPECT_EQ(enabledStates(picker, 4), (QList<bool>{true, false, false, false}));
    EXPECT_EQ(f.lists.applicantCount(), 0);

    f.dialogs.fileAnswers = {f.path("a.txt"), f.path("badhouses.txt")};
    picker.pressButton(0);
    picker.pressButton(1);
    picker.pressButton(2);
    picker.pressButton(3);
    EXPECT_TRUE(f.dialogs.lastText().contains(QStringLiteral("badhouses.txt")));
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(enabledStates(picker, 4), (QList<bool>{true, false, true, false}));
    EXPECT_EQ(f.lists.applicantCount(), 2);
    EXPECT_EQ(f.lists.houseCount(), 0);
}

// ---- the preview of encoding and first rows ------------------------------

QByteArray fixture(const char *name)
{
    // The macro has to be a string literal, as it is joined to the text beside it at compile time.
    // If the file does not open, the check fails and the function returns no bytes.
    QFile file(QStringLiteral(LOTTERY_FIXTURES_DIR "/encodings/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Gathers the texts of the preview list from top to bottom. A file that does not decode gives an
// empty list.
QStringList previewRows(const SourcePreview *preview)
{
    QStringList rows;
    for (int i = 0; i < preview->previewRows()->count(); ++i)
        rows.append(preview->previewRows()->item(i)->text());
    return rows;
}

TEST(SourcePreview, ShowsEncodingAndFirstRowsBeforeAnythingIsAppended)
{
    PickerFixture f;
    f.app.writeBytes(QStringLiteral("u16.txt"), fixture("utf16le-bom-applicants.txt"));
    ApplicantSourcePicker picker(f.lists, f.dialogs);
    picker.show();
    SourcePreview *preview = picker.preview();
    ASSERT_EQ(picker.findChild<QComboBox *>(QStringLiteral("encodingChoice")), preview->encodingChoice());
    ASSERT_EQ(picker.findChild<QListWidget *>(QStringLiteral("previewRows")), preview->previewRows());
    EXPECT_EQ(preview->encodingChoice()->count(), 4);
    EXPECT_EQ(preview->encodingChoice()->itemText(0), QStringLiteral("自动"));
    EXPECT_TRUE(picker.rect().contains(preview->geometry()));

    f.dialogs.fileAnswers = {f.path("u16.txt")};
    picker.pressButton(0);
    EXPECT_TRUE(preview->encodingLabel()->text().startsWith(QStringLiteral("UTF-16LE")))
        << preview->encodingLabel()->text().toStdString();
    EXPECT_EQ(previewRows(preview), (QStringList{QStringLiteral("李  明 110101199001011234 东门社区"),
                                                 QStringLiteral("王  堃 110101199001012345 西关社区"),
                                                 QStringLiteral("李  䶮 110101199001013456 南湖社区")}));
    EXPECT_EQ(f.lists.applicantCount(), 0);

    // The operator forces GBK: the rows do not decode, so none is shown, and
    // confirming refuses the file with its line.
    preview->encodingChoice()->setCurrentIndex(1);
    EXPECT_TRUE(previewRows(preview).isEmpty());
    EXPECT_TRUE(preview->encodingLabel()->text().contains(QStringLiteral("第1行")));
    picker.pressButton(1);
    EXPECT_TRUE(f.dialogs.lastText().contains(QStringLiteral("第1行"))) << f.dialogs.lastText().toStdString();
    EXPECT_EQ(f.lists.applicantCount(), 0);

    // Back to UTF-16: confirming reads the file with it.
    preview->encodingChoice()->setCurrentIndex(3);
    EXPECT_EQ(previewRows(preview).size(), 3);
    picker.pressButton(1);
    EXPECT_EQ(f.lists.applicantCount(), 3);
    EXPECT_FALSE(picker.isVisible());
}

TEST(SourcePreview, HouseFileThatIsValidUtf8ReadsAsGbkUnlessTheOperatorSaysOtherwise)
{
    PickerFixture f;
    f.app.writeBytes(QStringLiteral("houses.txt"), fixture("gbk-valid-as-utf8-houses.txt"));
    ApplicantAndHouseSourcePicker picker(f.lists, f.dialogs);
    picker.show();
    SourcePreview *preview = picker.preview();

    f.dialogs.fileAnswers = {f.path("a.txt"), f.path("houses.txt")};
    picker.pressButton(0);
    EXPECT_EQ(previewRows(preview).first(), QStringLiteral("李  明 123456789012345678 东门社区"));
    preview->encodingChoice()->setCurrentIndex(1); // GBK, for the applicant file only
    picker.pressButton(1);
    EXPECT_EQ(f.lists.applicantCount(), 2);

    // A new file starts from 自动 again.
    picker.pressButton(2);
    EXPECT_EQ(preview->encodingChoice()->currentIndex(), 0);
    EXPECT_TRUE(preview->encodingLabel()->text().startsWith(QStringLiteral("GBK(GB18030)")));
    EXPECT_EQ(previewRows(preview).mid(0, 3),
              (QStringList{QStringLiteral("1楼101"), QStringLiteral("1楼102"), QStringLiteral("一十路庭苑园")}));
    preview->encodingChoice()->setCurrentIndex(2);
    EXPECT_EQ(previewRows(preview).first(), QStringLiteral("1¥101"));
    preview->encodingChoice()->setCurrentIndex(0);
    picker.pressButton(3);
    EXPECT_EQ(f.lists.houseLines().toStringList().first(), QStringLiteral("1楼101"));
    EXPECT_EQ(f.lists.houseCount(), 5);
}

} // namespace

namespace {

// Sends a drag carrying urls onto widget, then the drop when the drag was accepted; true when
// the drop was taken.
bool dropOnto(QWidget *widget, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = widget->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

} // namespace

// One local file dropped on a picker is taken as if chosen with "浏 览"; several files, a folder,
// a file that is not there or a link are refused and change nothing.
TEST(ApplicantSourcePicker, TakesOneDroppedFileAndRefusesAnythingElse)
{
    PickerFixture f;
    const struct
    {
        const char *what;
        QList<QUrl> urls;
        bool taken;
    } cases[] = {
        {"two files", {QUrl::fromLocalFile(f.path("a.txt")), QUrl::fromLocalFile(f.path("b.txt"))}, false},
        {"a folder", {QUrl::fromLocalFile(f.app.path(QString()))}, false},
        {"a file not there", {QUrl::fromLocalFile(f.path("none.txt"))}, false},
        {"a link", {QUrl(QStringLiteral("https://example.org/a.txt"))}, false},
        {"one file", {QUrl::fromLocalFile(f.path("a.txt"))}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ApplicantSourcePicker picker(f.lists, f.dialogs);
        picker.show();
        EXPECT_EQ(dropOnto(&picker, c.urls), c.taken);
        EXPECT_EQ(picker.pathBox()->text(), c.taken ? f.path("a.txt") : QString());
        EXPECT_EQ(picker.button(1)->isEnabled(), c.taken);
        if (!c.taken)
            continue;
        picker.pressButton(1);
        EXPECT_EQ(f.lists.applicantCount(), 2) << "the dropped file reads as a chosen one";
    }
}

// On the two-step picker a drop fills the box of the step it is at: applicants first, then the house file.
TEST(ApplicantAndHouseSourcePicker, ADroppedFileGoesToTheStepThePickerIsAt)
{
    PickerFixture f;
    ApplicantAndHouseSourcePicker picker(f.lists, f.dialogs);
    picker.show();
    ASSERT_TRUE(dropOnto(&picker, {QUrl::fromLocalFile(f.path("a.txt"))}));
    EXPECT_EQ(picker.pathBox(0)->text(), f.path("a.txt"));
    EXPECT_EQ(enabledStates(picker, 4), (QList<bool>{true, true, false, false}));
    picker.pressButton(1);
    ASSERT_EQ(f.lists.applicantCount(), 2);
    ASSERT_TRUE(dropOnto(&picker, {QUrl::fromLocalFile(f.path("h.txt"))}));
    EXPECT_EQ(picker.pathBox(1)->text(), f.path("h.txt"));
    EXPECT_EQ(picker.pathBox(0)->text(), f.path("a.txt"));
    EXPECT_EQ(enabledStates(picker, 4), (QList<bool>{true, false, true, true}));
    // A drop on the path box itself reaches the picker, not the box as typed text.
    EXPECT_FALSE(picker.pathBox(1)->acceptDrops());
}

// The folder of the file chosen last is where the dialogs start, in this run and the next; a folder
// since removed is not offered.
TEST(WidgetDialogs, RemembersTheLastFolderAcrossRuns)
{
    PickerFixture f;
    const QString settings = f.app.path(QStringLiteral("config/operator.ini"));
    QDir(f.app.path(QString())).mkpath(QStringLiteral("名单 2026"));
    const QString folder = f.app.path(QStringLiteral("名单 2026"));
    {
        WidgetDialogs run(settings);
        EXPECT_EQ(run.lastFolder(), QString());
        run.rememberFolderOf(folder + QStringLiteral("/一居室.xlsx"));
        EXPECT_EQ(run.lastFolder(), folder);
    }
    EXPECT_TRUE(QFileInfo(settings).isFile()) << "the program wrote its own settings file";
    EXPECT_EQ(WidgetDialogs(settings).lastFolder(), folder) << "the next run starts there";
    EXPECT_EQ(WidgetDialogs().lastFolder(), QString()) << "no settings file, nothing remembered";
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(WidgetDialogs(settings).lastFolder(), QString());
}
