#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// SHA-256 through the system's crypto library, which uses the processor's
// SHA instructions: a list of a million lines hashes in a few tens of
// milliseconds instead of a few hundred. The digests are plain SHA-256.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void reset();
    void addData(QByteArrayView bytes);
    // The 32-byte digest of everything added since the last reset.
    QByteArray result() const;

    static QByteArray hash(QByteArrayView bytes);
    // Adds everything left to read from device, a piece at a time so a large file is never
    // held whole; false when a read failed.
    bool addData(QIODevice &device);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

// The SHA-256 of a stream of pieces, hashed in order on a thread of its own,
// so a large file's checksum is made on the second core while the caller
// builds and writes its next piece. Small additions while nothing is queued
// are hashed at once, without starting the thread. One caller thread only.
class BackgroundSha256
{
public:
    BackgroundSha256() = default;
    ~BackgroundSha256();
    BackgroundSha256(const BackgroundSha256 &) = delete;
    BackgroundSha256 &operator=(const BackgroundSha256 &) = delete;

    // Waits for the queued pieces and starts a new digest.
    void reset();
    // Adds bytes after everything added before (copied only when pieces are still queued).
    void addData(QByteArrayView bytes);
    // Queues *piece without copying it and leaves in *piece an empty buffer for the next
    // one: a hashed piece's buffer, its capacity kept, when one is free. Waits while
    // several pieces are queued, so memory stays bounded.
    void addPiece(QByteArray *piece);
    // Queues ranges of owner's bytes (or of static data), hashed in order; owner is kept
    // alive, not copied, until they are hashed.
    void addRanges(const QByteArray &owner, std::vector<QByteArrayView> ranges);
    // The digest of everything added, once every queued piece is hashed.
    QByteArray result();

private:
    // A queued piece: its own bytes, or ranges of a shared buffer.
    struct Piece
    {
        QByteArray bytes;
        QByteArray owner;
        std::vector<QByteArrayView> ranges;
    };

    void run();
    void waitIdle(std::unique_lock<std::mutex> &lock);
    // Starts the worker if it is not running; false when the system refused a thread.
    bool startWorker();
    void enqueue(std::unique_lock<std::mutex> &lock, Piece piece);

    static constexpr std::size_t kMaxQueued = 3;

    Sha256 m_hash; // the worker's while a piece is queued or being hashed, else the caller's
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Piece> m_queue;
    std::vector<QByteArray> m_spares;
    bool m_hashing = false;
    bool m_stopping = false;
    bool m_inTurn = false; // the system refused a thread: pieces are hashed by the caller
    std::thread m_worker;
};
