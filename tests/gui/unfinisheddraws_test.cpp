// An import or a clearing after a draw was killed with an unsaved batch: the operator is told,
// and the lists change only once the batch is settled in its draw screen or given up on the record.
#include "DayFolder.h"
#include "DrawEvents.h"
#include "DrawRecord.h"
#include "DrawScreen.h"
#include "Globals.h"
#include "ImportScreen.h"
#include "ImportedDay.h"
#include "MainWindow.h"
#include "RandomSource.h"
#include "RecordVerifier.h"
#include "RecordedDraw.h"
#include "ScriptedDialogs.h"
#include "Startup.h"
#include "TempAppFolder.h"
#include "WhenModal.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

void ok(const DrawSession::Outcome &outcome)
{
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
}

// The day's lists, a first batch saved and a second revealed; the screen's process then dies, so
// its record is left without the batch saved and without its closing line.
void leaveAnUnsavedBatch(const TempAppFolder &app)
{
    ImportedDay::importLists(app, 30, 20);
    Globals settings = ImportedDay::settings();
    auto draw = std::make_unique<RecordedDraw>(app.folder(), DrawSession::Form::ApplicantsAndHouses);
    ok(draw->open(settings));
    ok(draw->showCommitment());
    ok(draw->setNotaryNumbers(QStringLiteral("3 1 4")));
    ok(draw->applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("4")}));
    ok(draw->startDraw());
    ok(draw->revealDraw());
    ok(draw->save());
    draw->session().prepareNextBatch();
    ok(draw->applyParameters({QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("3")}));
    ok(draw->startDraw());
    ok(draw->revealDraw());
    (void)draw.release(); // as a kill: nothing of it runs again
}

TEST(UnfinishedDraws, AnImportOrAClearingFirstSettlesADrawACrashLeftUnsaved)
{
    const QString list = QStringLiteral("数据库/摇号数据/一居室申购名单.txt");
    struct Case
    {
        const char *item; // SJSYHSJ imports group 1, QKSJK clears the database
        QList<bool> answers;
        bool opensDraw; // the draw screen opens with the batch restored
        bool givesUp;   // the batch is recorded as given up
        bool listsGo;   // the clearing went ahead
    };
    const Case cases[] = {
        {"SJSYHSJ", {false, false}, false, false, false},     {"SJSYHSJ", {true}, true, false, false},
        {"QKSJK", {true, false, false}, false, false, false}, {"QKSJK", {true, true}, true, false, false},
        {"QKSJK", {true, false, true}, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.item) + " answered " + std::to_string(c.answers.size()));
        globals() = Globals{};
        TempAppFolder app;
        DayFolder::writePicture(app);
        leaveAnUnsavedBatch(app);
        ScriptedDialogs dialogs;
        SeededRandomSource random{7};
        const AppServices services{app.folder(), &dialogs, &random};
        const std::unique_ptr<MainWindow> window = Startup::openMainWindow(services);
        ASSERT_TRUE(window);
        globals().GroupName1 = ImportedDay::group();
        dialogs.clear();
        dialogs.questionAnswers = c.answers;
        bool importOpened = false;
        whenModal<ImportScreen>([&](ImportScreen *screen) {
            importOpened = screen != nullptr;
            if (screen)
                screen->reject();
        });
        window->menuItem(QString::fromLatin1(c.item))->trigger();

        ASSERT_GE(dialogs.shown.size(), 1);
        const QString asked = dialogs.shown.at(c.item == std::string("QKSJK") ? 1 : 0).text;
        EXPECT_TRUE(asked.contains(QStringLiteral("第2批摇号结果（已揭晓）还没有保存"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(c.item == std::string("QKSJK") ? QStringLiteral("清空数据库")
                                                                  : QStringLiteral("导入新名单")))
            << asked.toStdString();
        EXPECT_FALSE(importOpened);

        QList<DrawScreen *> screens;
        for (DrawScreen *screen : window->findChildren<DrawScreen *>()) {
            if (screen->isVisible())
                screens.append(screen);
        }
        EXPECT_EQ(screens.size(), c.opensDraw ? 1 : 0);
        if (c.opensDraw && !screens.isEmpty()) {
            EXPECT_TRUE(screens.first()->recordedDraw().resumed());
            screens.first()->hide();
        }
        EXPECT_EQ(QFileInfo::exists(app.path(list)), !c.listsGo);
        const QList<RecordedDraw::UnsettledDraw> left = RecordedDraw::unsettledDraws(app.folder());
        // A draw opened to settle its batch holds it, unsaved, until the operator saves or discards it.
        EXPECT_EQ(left.isEmpty(), c.givesUp);
        if (c.givesUp) {
            const DrawRecord::Reading record = DrawRecord::read(RecordVerifier::recordFiles(app.folder()).first());
            ASSERT_GE(record.lines.size(), 2);
            EXPECT_EQ(record.lines.at(record.lines.size() - 2).value(QStringLiteral("event")).toString(),
                      DrawEvents::BatchGivenUp);
            EXPECT_EQ(dialogs.shown.last().text, QStringLiteral("数据库清空成功！"));
        }
    }
}

} // namespace
