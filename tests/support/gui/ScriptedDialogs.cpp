/*
 * Each dialog call first appends an entry to the shared log and then takes the front answer from
 * the queue for its kind, so a test fills the queues before it acts and reads the log afterwards.
 * Nothing opens or blocks. An empty queue falls back to a fixed reply, which lets a test script
 * only the answers that matter to it.
 */
#include "ScriptedDialogs.h"

void ScriptedDialogs::message(QWidget *, const QString &title, const QString &text, Icon icon)
{
    shown.append({QStringLiteral("message"), title, text, icon});
}

bool ScriptedDialogs::question(QWidget *, const QString &title, const QString &text, Answer defaultAnswer)
{
    shown.append({QStringLiteral("question"), title, text, Icon::Information, defaultAnswer});
    // The default answer is only recorded: with the queue empty the reply is yes even when the
    // caller defaults to No.
    return questionAnswers.isEmpty() ? true : questionAnswers.takeFirst();
}

QString ScriptedDialogs::openFileName(QWidget *)
{
    shown.append({QStringLiteral("open"), QString(), QString(), Icon::None});
    // Open and save share this queue, so paths must be queued in the order the two dialogs appear.
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString ScriptedDialogs::saveFileName(QWidget *)
{
    shown.append({QStringLiteral("save"), QString(), QString(), Icon::None});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

bool ScriptedDialogs::printerSetup(QWidget *, QPrinter *)
{
    shown.append({QStringLiteral("printer"), QString(), QString(), Icon::None});
    return printerAnswers.isEmpty() ? false : printerAnswers.takeFirst();
}

bool ScriptedDialogs::chooseSheetColumns(QWidget *, const QString &path, const SheetTable &, bool houses,
                                         SheetColumns *columns)
{
    shown.append({QStringLiteral("columns"), houses ? QStringLiteral("houses") : QStringLiteral("applicants"), path,
                  Icon::None});
    // The choice is written even when the queued answer then cancels.
    if (!columnChoices.isEmpty())
        *columns = columnChoices.takeFirst();
    return columnAnswers.isEmpty() ? true : columnAnswers.takeFirst();
}

bool ScriptedDialogs::confirmListCheck(QWidget *, const QString &groupName, const ListCheck::Report &report)
{
    shown.append({QStringLiteral("check"), groupName, report.lines().join(u'\n'), Icon::None});
    lastCheck = report;
    return checkAnswers.isEmpty() ? true : checkAnswers.takeFirst();
}

int ScriptedDialogs::chooseItem(QWidget *, const QString &text, const QStringList &items, int current)
{
    shown.append({QStringLiteral("choice"), QString(), text, Icon::None});
    lastItems = items;
    return itemAnswers.isEmpty() ? current : itemAnswers.takeFirst();
}

QStringList ScriptedDialogs::texts() const
{
    QStringList result;
    for (const Shown &entry : shown)
        result.append(entry.text);
    return result;
}
