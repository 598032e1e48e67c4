#pragma once

#include "Sha256.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <future>
#include <vector>

// The one way the program puts bytes on disk. Every write, the sync of the
// file, its rename into place and the sync of the folder are checked, so
// success means the new content is on disk; on any failure the target keeps
// exactly what it held and the message names the file and the reason in
// Chinese. The new content goes to a temporary file beside the target,
// created exclusively (".<name>.XXXXXX"), so no operator's file is ever overwritten.
class CheckedFile
{
public:
    enum class Mode {
        Replace,  // a temporary beside the target, renamed over it by commit()
        CreateNew // the target itself, created exclusively; commit() only syncs it
    };
    explicit CheckedFile(QString target, Mode mode = Mode::Replace);
    ~CheckedFile(); // removes the temporary file unless committed
    CheckedFile(const CheckedFile &) = delete;
    CheckedFile &operator=(const CheckedFile &) = delete;

    [[nodiscard]] bool open(QString *error);
    [[nodiscard]] bool write(QByteArrayView bytes, QString *error);
    // Writes *piece, whose checksum is then made on a second thread while the
    // caller builds the next piece in the emptied *piece (see BackgroundSha256).
    [[nodiscard]] bool writePiece(QByteArray *piece, QString *error);
    // Writes the ranges one after another in as few calls as the system allows, straight
    // from owner's buffer (ranges lie in it or in static data); owner is kept until they
    // are hashed on the second thread.
    [[nodiscard]] bool writeRanges(const QByteArray &owner, std::vector<QByteArrayView> ranges, QString *error);
    // How a copy may share what it copies.
    enum class Sharing {
        OwnBytes,   // a file of its own: cloned blocks (copy on write) or a copy in the kernel
        SecondName, // where blocks cannot be cloned: a second name of source's own new file
    };
    // Before any other write: the whole content of source (open, written, not yet committed) is
    // copied into this file by the system, without passing through the program: shared with
    // source's blocks where the file system can clone them, copied in the kernel otherwise, or
    // (SecondName) made a second name of source's file, which costs no writing at all; such a
    // file is read-only only once separated from source (see ListCopyQueue::separateShared).
    // The copy's checksum is source's, not worked out again.
    [[nodiscard]] bool copyFrom(CheckedFile &source, QString *error, Sharing sharing = Sharing::OwnBytes);
    // Starts putting what was written so far on the disk without waiting for it,
    // so the sync at the end finds little left to do. Writes start this by
    // themselves every few megabytes.
    void startWriteback();
    // Once nothing more will be written: syncs the file on a thread of its own, so its bytes
    // go to the disk while the caller writes its next file. commit() waits for that sync.
    void startSync();
    // Syncs and closes the file, renames it over the target (Replace) and syncs the folder.
    [[nodiscard]] bool commit(QString *error);
    // CreateNew only: syncs and closes the file but leaves the sync of its folder
    // to the caller, who syncs it once for several new files.
    [[nodiscard]] bool commitWithoutFolder(QString *error);
    void cancel();

    qint64 size() const { return m_size; }
    // Once open: the new file can only be read (a kept copy); the writes through it still work.
    void makeReadOnly();
    // Before the first write: the SHA-256 of everything the caller will write is known (worked
    // out beforehand from the same bytes), so the writes are not hashed again; checksum() asks it.
    void expectChecksum(std::function<QByteArray()> checksum);
    // SHA-256 of what was written so far (or the one expected).
    QByteArray checksum() { return m_expectedChecksum ? m_expectedChecksum() : m_hash.result(); }

    // Replaces path with bytes through the checked path.
    [[nodiscard]] static bool replace(const QString &path, QByteArrayView bytes, QString *error);
    // Creates path (which must not exist) holding bytes, synced.
    [[nodiscard]] static bool create(const QString &path, QByteArrayView bytes, QString *error);

    // The checked file-system steps the save transaction is made of.
    [[nodiscard]] static bool syncFolder(const QString &folder, QString *error);
    [[nodiscard]] static bool rename(const QString &from, const QString &to, QString *error);
    [[nodiscard]] static bool link(const QString &existing, const QString &newName, QString *error,
                                   int *errorNumber = nullptr);
    [[nodiscard]] static bool remove(const QString &path, QString *error);
    [[nodiscard]] static bool makeFolder(const QString &path, QString *error);

    // SHA-256 of a file's bytes; empty when it cannot be read.
    static QByteArray fileChecksum(const QString &path, qint64 *size = nullptr);
    static QString shown(const QString &path);

private:
    [[nodiscard]] bool syncAndClose(QString *error);
    // Runs one write into the open file; a failure names the file and cancels it.
    [[nodiscard]] bool put(const std::function<int(int fd)> &write, QString *error);
    // Counts bytes written and starts their writeback every few megabytes.
    void added(qint64 bytes);
    // Starts a sync of what was written so far on a thread of its own, after the one before.
    void syncInBackground();
    // Puts a second name of source's file in place of this (still empty) one.
    [[nodiscard]] bool becomeSecondNameOf(const CheckedFile &source);

    QString m_target;
    QString m_temporary;
    int m_fd = -1;
    Mode m_mode;
    qint64 m_size = 0;
    qint64 m_writebackStarted = 0; // bytes handed to startWriteback()
    BackgroundSha256 m_hash;
    std::function<QByteArray()> m_expectedChecksum; // set: the writes are not hashed
    std::shared_future<int> m_sync; // the errno of the last sync started on the second thread (0: synced)
    qint64 m_syncStarted = -1;      // the size that sync covers; -1: none started
};
