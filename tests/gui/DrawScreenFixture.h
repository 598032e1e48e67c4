#pragma once

// Shared set-up of the draw screen tests: a temporary application folder with
// a group's lists, scripted dialogs, a seeded random source and the globals a
// draw menu command leaves behind.

#include "DrawSession.h"
#include "DrawScreen.h"
#include "Globals.h"
#include "ImportRecord.h"
#include "ProjectorRows.h"
#include "IntervalTimer.h"
#include "QtPrinters.h"
#include "RandomSource.h"
#include "RowBox.h"
#include "ScriptedDialogs.h"
#include "TempAppFolder.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace drawtest {

inline QString applicantLine(int i)
{
    // Varied names: two, three and four characters, so the columns are tested too.
    static const char16_t *const names[] = {u"李明", u"王小五", u"欧阳晓峰", u"张三"};
    return QString::fromUtf16(names[i % 4]) + QString::number(i) +
           QStringLiteral("=1101011990%1").arg(i, 8, 10, QLatin1Char('0')) + QStringLiteral("=东门社区");
}

inline QStringList applicantLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(applicantLine(i));
    return lines;
}

inline QString crlfList(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text + QStringLiteral("\r\n");
}

inline QString applicantFile(const QString &group)
{
    return QStringLiteral("数据库/摇号数据/") + group + QStringLiteral("申购名单.txt");
}

inline QString houseFile(const QString &group)
{
    return QStringLiteral("数据库/摇号数据/") + group + QStringLiteral("房源编号.txt");
}

inline QString winnersFile(const QString &currentGroup)
{
    return QStringLiteral("数据库/中签数据/") + currentGroup + QStringLiteral("中签名单.txt");
}

// The enabled buttons of the band, as a set of indices.
inline QSet<int> enabledButtons(const QWidget *screen)
{
    QSet<int> enabled;
    for (int i = 0; i < 10; ++i) {
        auto *button = screen->findChild<QPushButton *>(QStringLiteral("Command3_%1").arg(i));
        if (button && button->isEnabled())
            enabled.insert(i);
    }
    return enabled;
}

inline std::string describe(const QSet<int> &set)
{
    QList<int> sorted = set.values();
    std::sort(sorted.begin(), sorted.end());
    std::string text = "{";
    for (int i : sorted)
        text += " " + std::to_string(i);
    return text + " }";
}

// Scripted dialogs whose printer set-up may also change the printer, as the
// operator does in the real dialog.
class PrinterDialogs : public ScriptedDialogs
{
public:
    std::function<void(QPrinter *)> choosePrinter;
    bool printerSetup(QWidget *parent, QPrinter *printer) override
    {
        const bool accepted = ScriptedDialogs::printerSetup(parent, printer);
        if (choosePrinter)
            choosePrinter(printer);
        return accepted;
    }
};

template <typename Screen> struct ScreenFixture
{
    ScreenFixture()
    {
        globals() = Globals{};
        Globals &g = globals();
        g.DrawTitle = QStringLiteral("Velmora经济适用住房");
        g.GroupName1 = QStringLiteral("一居室");
        g.GroupName2 = QStringLiteral("二居室");
        g.GroupName3 = QStringLiteral("三居室");
        g.MenuChoice = 1;
        services = AppServices{app.folder(), &dialogs, &random};
    }

    // The lists as an import stores them: the file and the import record's line.
    void writeApplicants(const QString &group, const QStringList &lines) const
    {
        writeList(group, applicantFile(group), lines);
    }
    void writeHouses(const QString &group, const QStringList &lines) const
    {
        writeList(group, houseFile(group), lines);
    }
    void writeList(const QString &group, const QString &file, const QStringList &lines) const
    {
        app.writeText(file, crlfList(lines));
        QString error;
        EXPECT_FALSE(ImportRecord::recordStore(app.folder(), group, {app.path(file)}, {lines.size()}, &error).isEmpty())
            << error.toStdString();
    }

    // Creates and loads the screen for MenuChoice choice; shown at the design size.
    Screen &open(int choice = 1, QSize size = QSize(1024, 768))
    {
        globals().MenuChoice = choice;
        screen = std::make_unique<Screen>(services);
        screen->resize(size);
        loaded = screen->load([this] { ++pictureShowStops; });
        screen->show();
        QApplication::processEvents();
        if (loaded && enterNotaryNumbers && !screen->recordedDraw().notaryNumbersFixed())
            fixNotaryNumbers(QStringLiteral("7 3 9 1 4 6"));
        return *screen;
    }
    // The hall's order on the opening panel: the commitment declared shown, the numbers typed and
    // confirmed. The confirmation is answered here and left out of what the dialogs showed.
    void fixNotaryNumbers(const QString &typed)
    {
        QTest::mouseClick(child<QPushButton>(QStringLiteral("CommitmentShown")), Qt::LeftButton);
        child<QLineEdit>(QStringLiteral("NotaryNumbers"))->setText(typed);
        const qsizetype shownBefore = dialogs.shown.size();
        dialogs.questionAnswers.prepend(true);
        QTest::mouseClick(child<QPushButton>(QStringLiteral("NotaryNumbersConfirm")), Qt::LeftButton);
        while (dialogs.shown.size() > shownBefore)
            dialogs.shown.removeLast();
    }

    template <typename T = QWidget> T *child(const QString &name) const
    {
        T *found = screen->template findChild<T *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    QPushButton *button(int index) const { return child<QPushButton>(QStringLiteral("Command3_%1").arg(index)); }
    QLineEdit *text4(int index) const { return child<QLineEdit>(QStringLiteral("Text4_%1").arg(index)); }
    RowBox *resultBox() const { return child<RowBox>(QStringLiteral("RichTextBox1")); }
    QString labelText(const QString &name) const { return child<QLabel>(name)->text(); }
    const DrawSession &session() const { return screen->session(); }
    // Rows as the screen shows them: in its columns, the ID numbers as the settings say.
    QString shown(const QString &rows) const
    {
        return ProjectorRows::text(rows, ProjectorRows::columns(session(), globals().ProjectorFullIds));
    }

    void click(int index) const { QTest::mouseClick(button(index), Qt::LeftButton); }
    // A key as the keyboard delivers it: to the control that has the focus.
    void key(Qt::Key k, QWidget *to = nullptr) const
    {
        QWidget *target = to ? to : QApplication::focusWidget();
        if (!target || target->window() != screen.get())
            target = child<QLineEdit>(QStringLiteral("Text2"));
        QTest::keyClick(target, k);
    }
    void applyPanel(const QString &batch, const QString &start, const QString &count) const
    {
        click(7);
        text4(0)->setText(batch);
        text4(1)->setText(start);
        text4(2)->setText(count);
        QTest::mouseClick(child<QPushButton>(QStringLiteral("Command1")), Qt::LeftButton);
    }
    // Start, then reveal: one whole batch by the two keys.
    void drawBatch() const
    {
        key(Qt::Key_CapsLock);
        key(Qt::Key_Space);
    }

    TempAppFolder app;
    PrinterDialogs dialogs;
    SeededRandomSource random{20240601};
    AppServices services;
    std::unique_ptr<Screen> screen;
    bool loaded = false;
    int pictureShowStops = 0;
    // open() takes the notary's numbers as the hall would, unless a test does it itself.
    bool enterNotaryNumbers = true;
};

} // namespace drawtest
