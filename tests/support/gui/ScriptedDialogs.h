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
        QString kind; // "message", "question", "open", "save", "printer"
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

    // Answers are taken in order; with none left a question answers Yes, a file dialog cancels.
    QList<bool> questionAnswers;
    QStringList fileAnswers;
    QList<bool> printerAnswers;

    QList<Shown> shown;
    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }
};
