#pragma once

#include "AppFolder.h"
#include "CheckedFile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class ResultDatabase;

// A change of several files (and, for a saved batch, the database) made whole
// or not at all, also when the program is killed half-way. Before any target
// changes, the new content of every target and a second name of its old
// content are kept in a private folder (数据库/.lottery-intent/<id>/, where no
// operator's file lives) and a record naming them is synced. The targets are
// then replaced by renames. A saved batch is decided by its mark in the
// database: at the next start an unfinished intent is completed when the mark
// is there and rolled back otherwise; an intent without the database is
// always rolled back, since its success was never reported.
class SaveIntent
{
public:
    struct Outcome
    {
        enum class Kind { Completed, RolledBack, Unresolved };
        Kind kind = Kind::Unresolved;
        QString message; // for the operator: what was being saved and what happened
    };

    // description says what is saved, e.g. 保存“一居室”的中签结果（18名）. id: one from newId(),
    // when the caller must name the save (in a record) before it runs; a fresh one when empty.
    SaveIntent(AppFolder folder, QString description, bool withDatabase, QString id = QString());
    // Rolls back a prepared intent that was neither finished nor rolled back.
    ~SaveIntent();
    SaveIntent(const SaveIntent &) = delete;
    SaveIntent &operator=(const SaveIntent &) = delete;

    QString id() const { return m_id; }
    // A new id, unique on this machine, that only names a folder and a database mark.
    static QString newId();
    // True when a roll-back failed and the old contents wait in the intent's folder for the next start.
    bool leftForNextStart() const { return m_leftBehind; }

    // Adds a target: its old content is kept, and the returned file takes its
    // new content (written by the caller, then left to prepare()).
    [[nodiscard]] CheckedFile *addTarget(const QString &path, QString *error);
    // Syncs every new content and writes and syncs the record.
    [[nodiscard]] bool prepare(QString *error);
    // Puts every new content in place. On failure the targets are put back;
    // when even that fails the old contents stay kept for the next start.
    [[nodiscard]] bool apply(QString *error);
    // Puts back every old content.
    [[nodiscard]] bool rollBack(QString *error);
    // Marks the intent done and removes its folder. When that fails, an intent
    // with the database is left for the next start to complete; one without is
    // for the caller to roll back.
    [[nodiscard]] bool finish(QString *error);
    // For an intent without the database: prepare, apply and finish, and on
    // any failure every target as it was. Success only once the intent is done.
    [[nodiscard]] bool commitFiles(QString *error);
    // Once prepared: the SHA-256 of each target's new content, by the path it was added as.
    // Once the content is in place, that is the target's own fingerprint, with no second read.
    QHash<QString, QByteArray> newContentChecksums() const;
    // After a failed database commit: complete or roll back by the mark, as at start-up.
    Outcome resolve(const ResultDatabase &database);

    // ".lottery-intent", the private folder's name inside 数据库.
    static QString folderName();
    // 数据库/.lottery-intent.
    static QString intentsFolder(const AppFolder &folder);
    // Completes or rolls back every unfinished intent and removes the traces of finished ones.
    static QList<Outcome> recoverAll(const AppFolder &folder, const ResultDatabase &database);

    struct Record;

private:
    AppFolder m_folder;
    QString m_id;
    QString m_directory;
    std::unique_ptr<Record> m_record;
    std::vector<std::unique_ptr<CheckedFile>> m_newFiles;
    bool m_prepared = false;
    bool m_ended = false;
    bool m_leftBehind = false;
};
