#pragma once

#include "Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

// Records every dialog a screen shows and answers from a script, so no test
// ever waits on a modal window.
class ScriptedDialogs : public Dialogs
{
public:
    struct Shown
    {
        QString kind; // "message", "question", "open", "save", "printer", "columns", "check", "choice"
        QString title;
        QString text;
        Icon icon = Icon::None;
        Answer defaultAnswer = Answer::Yes; // of a question
    };

    void message(QWidget *parent, const QString &title, const QString &text, Icon icon) override;
    bool question(QWidget *parent, const QString &title, const QString &text, Answer defaultAnswer) override;
    QString openFileName(QWidget *parent) override;
    QString saveFileName(QWidget *parent) override;
    bool printerSetup(QWidget *parent, QPrinter *printer) override;
    bool chooseSheetColumns(QWidget *parent, const QString &path, const SheetTable &table, bool houses,
                            SheetColumns *columns) override;
    bool confirmListCheck(QWidget *parent, const QString &groupName, const ListCheck::Report &report) override;
    int chooseItem(QWidget *parent, const QString &text, const QStringList &items, int current) override;

    // Answers are taken in order; with none left a question answers Yes, a file dialog cancels.
    QList<bool> questionAnswers;
    QStringList fileAnswers;
    QList<bool> printerAnswers;
    // The column chooser: false cancels; a choice in columnChoices replaces the guess. With none left it
    // takes the guess.
    QList<bool> columnAnswers;
    QList<SheetColumns> columnChoices;
    // The list check: true 仍然保存, false 返回修改; with none left it saves.
    QList<bool> checkAnswers;
    // The last report the list check showed.
    ListCheck::Report lastCheck;
    // A drop-down choice: the index chosen, -1 cancels; with none left it takes the one it starts at.
    QList<int> itemAnswers;
    // The items of the last drop-down choice shown.
    QStringList lastItems;

    QList<Shown> shown;
    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }
};
