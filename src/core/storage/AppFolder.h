#pragma once

#include <QString>

// The application folder and the fixed places inside it. In the program it is
// the executable's folder; tests point it at a temporary folder.
class AppFolder
{
public:
    explicit AppFolder(QString root = QString());

    static AppFolder ofExecutable();

    QString root() const { return m_root; }
    QString path(const QString &relative) const;

    QString settingsFile() const;          // Parameter.ini
    QString pictureFolder() const;         // LOOG, matched without regard to case
    QString picturePath(int number) const; // LOOG/<n>.jpg, matched without regard to case
    QString dataFolder() const;            // 数据库
    QString drawDataFolder() const;        // 数据库/摇号数据
    QString winnersFolder() const;         // 数据库/中签数据
    QString databaseFile() const;          // data.db

    // The entry of folder whose name equals name without regard to case; the
    // expected path (folder/name) when there is none.
    static QString findEntry(const QString &folder, const QString &name);

private:
    QString m_root;
};
