#pragma once

#include "AppFolder.h"
#include "QtPrinters.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A fresh application folder with the installed layout (data folders, a
// Parameter.ini for three groups), removed after the test.
class TempAppFolder
{
public:
    explicit TempAppFolder(bool withLayout = true);
    // Waits for the copies of lists the draw record still writes in the background (into this
    // folder or another's) before the folder goes: one written later would make it again.
    ~TempAppFolder();
    TempAppFolder(const TempAppFolder &) = delete;
    TempAppFolder &operator=(const TempAppFolder &) = delete;

    AppFolder folder() const { return AppFolder(m_dir.path()); }
    QString path(const QString &relative) const { return folder().path(relative); }

    // Writes bytes / GB18030 text to a file under the folder, creating parent folders.
    void writeBytes(const QString &relative, const QByteArray &bytes) const;
    void writeText(const QString &relative, const QString &text) const;
    QByteArray readBytes(const QString &relative) const;
    // Decodes a file written by the program (GB18030).
    QString readText(const QString &relative) const;

    static QString defaultSettingsText();

private:
    QTemporaryDir m_dir;
};
