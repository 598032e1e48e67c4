#include "ScriptedDialogs.h"

void ScriptedDialogs::message(QWidget *, const QString &title, const QString &text, Icon icon)
{
    shown.append({QStringLiteral("message"), title, text, icon});
}

bool ScriptedDialogs::question(QWidget *, const QString &title, const QString &text, Answer defaultAnswer)
{
    shown.append({QStringLiteral("question"), title, text, Icon::Information, defaultAnswer});
    return questionAnswers.isEmpty() ? true : questionAnswers.takeFirst();
}

QString ScriptedDialogs::openFileName(QWidget *)
{
    shown.append({QStringLiteral("open"), QString(), QString(), Icon::None});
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

QStringList ScriptedDialogs::texts() const
{
    QStringList result;
    for (const Shown &entry : shown)
        result.append(entry.text);
    return result;
}
