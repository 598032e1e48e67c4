#include "BackgroundSha256.h"

#include <system_error>

BackgroundSha256::~BackgroundSha256()
{
    {
        // Set under the lock so that the worker cannot miss it between testing its condition and
        // going to sleep.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void BackgroundSha256::waitIdle(std::unique_lock<std::mutex> &lock)
{
    m_changed.wait(lock, [this] { return m_queue.empty() && !m_hashing; });
}

void BackgroundSha256::reset()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    waitIdle(lock);
    m_hash.reset();
}

void BackgroundSha256::addData(QByteArrayView bytes)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_queue.empty() && !m_hashing) {
        // Nothing ahead of these bytes, and only this thread adds: the worker stays asleep.
        lock.unlock();
        m_hash.addData(bytes);
        return;
    }
    lock.unlock();
    // The caller may reuse its bytes as soon as this returns, so queued bytes need a copy of their
    // own.
    QByteArray copy = bytes.toByteArray();
    addPiece(&copy);
}

void BackgroundSha256::addPiece(QByteArray *piece)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_worker.joinable() && !m_inTurn) {
        try {
            m_worker = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            m_inTurn = true; // no thread to be had: every piece is hashed as it comes
        }
    }
    if (m_inTurn) {
        lock.unlock();
        m_hash.addData(*piece);
        piece->resize(0);
        return;
    }
    m_changed.wait(lock, [this] { return m_queue.size() < kMaxQueued; });
    m_queue.push_back(std::move(*piece));
    *piece = QByteArray();
    if (!m_spares.empty()) {
        *piece = std::move(m_spares.back());
        m_spares.pop_back();
    }
    lock.unlock();
    m_changed.notify_all();
}

QByteArray BackgroundSha256::result()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    waitIdle(lock);
    return m_hash.result();
}

void BackgroundSha256::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        QByteArray piece = std::move(m_queue.front());
        m_queue.pop_front();
        m_hashing = true;
        lock.unlock();
        m_hash.addData(piece);
        // The only reference left: emptying keeps the buffer for the caller's next piece.
        piece.resize(0);
        lock.lock();
        m_hashing = false;
        if (m_spares.size() < kMaxQueued)
            m_spares.push_back(std::move(piece));
        m_changed.notify_all();
    }
}
