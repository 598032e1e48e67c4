#pragma once

#include "EncodedLines.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <sys/types.h>
#include <thread>
#include <vector>

// The SHA-256 of a list file's bytes, in lower-case hex: a notary who notes it
// at the import can check later that the draw used exactly that list.
class ListFingerprint
{
public:
    static QString ofBytes(const QByteArray &bytes);
    // The same, worked out on a thread of its own while the caller goes on (or at the first
    // get() where no thread can be had). The bytes are shared, not copied; bytesOwner holds
    // them where the array does not (a mapped file) until they are hashed.
    static std::shared_future<QString> ofBytesBeside(const QByteArray &bytes,
                                                     std::shared_ptr<const void> bytesOwner = {});
    // Empty with error set when the file cannot be read.
    static QString ofFile(const QString &path, QString *error);
    // The first 16 hex digits in 4 groups of 4 ("3f2a 9c01 77de 0b4e"): short enough to read aloud.
    static QString shortForm(const QString &fingerprint);
};

// The SHA-256 of the list file a pool would be stored as, worked out on a thread of its own
// as soon as the pool is known: a batch's pools are fixed when it is drawn, and the save the
// operator presses after the reveal then writes them without hashing 60 MB beside the writing.
// Destroying it stops the thread within a piece.
class ListFileChecksum
{
public:
    // lines without the positions in taken (ascending), stored with options.
    ListFileChecksum(std::shared_ptr<const EncodedLines> lines, std::span<const qsizetype> taken,
                     EncodedLines::ListOptions options);
    ~ListFileChecksum();
    ListFileChecksum(const ListFileChecksum &) = delete;
    ListFileChecksum &operator=(const ListFileChecksum &) = delete;

    EncodedLines::ListOptions options() const { return m_options; }
    // Waits for the digest (worked out here if the system refused a thread) and for its thread
    // to end.
    QByteArray result();

    // The same bytes' digest, worked out by the caller.
    static QByteArray of(const EncodedLines &lines, std::span<const qsizetype> taken, EncodedLines::ListOptions options,
                         const std::atomic<bool> *stop = nullptr);

private:
    std::shared_ptr<const EncodedLines> m_lines;
    std::vector<qsizetype> m_taken;
    EncodedLines::ListOptions m_options;
    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    QByteArray m_digest;
    std::thread m_thread;
    pid_t m_process; // the one the thread runs in: a forked child has no such thread
};
