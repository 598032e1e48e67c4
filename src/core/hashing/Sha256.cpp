#include "Sha256.h"

#include <openssl/evp.h>
#include <system_error>

struct Sha256::Context
{
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : m_context(std::make_unique<Context>())
{
    reset();
}

Sha256::~Sha256() = default;

void Sha256::reset()
{
    EVP_DigestInit_ex(m_context->md, EVP_sha256(), nullptr);
}

void Sha256::addData(QByteArrayView bytes)
{
    EVP_DigestUpdate(m_context->md, bytes.data(), size_t(bytes.size()));
}

QByteArray Sha256::result() const
{
    // Finishing a copy leaves this context open for more data, as QCryptographicHash does.
    EVP_MD_CTX *copy = EVP_MD_CTX_new();
    EVP_MD_CTX_copy_ex(copy, m_context->md);
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(copy, reinterpret_cast<unsigned char *>(digest.data()), &length);
    EVP_MD_CTX_free(copy);
    digest.resize(qsizetype(length));
    return digest;
}

QByteArray Sha256::hash(QByteArrayView bytes)
{
    Sha256 sha;
    sha.addData(bytes);
    return sha.result();
}

bool Sha256::addData(QIODevice &device)
{
    QByteArray piece(1 << 20, Qt::Uninitialized);
    qint64 got = 0;
    while ((got = device.read(piece.data(), piece.size())) > 0)
        addData(QByteArrayView(piece.constData(), got));
    return got == 0;
}

BackgroundSha256::~BackgroundSha256()
{
    {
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
    QByteArray copy = bytes.toByteArray();
    addPiece(&copy);
}

bool BackgroundSha256::startWorker()
{
    if (!m_worker.joinable() && !m_inTurn) {
        try {
            m_worker = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            m_inTurn = true; // no thread to be had: every piece is hashed as it comes
        }
    }
    return !m_inTurn;
}

void BackgroundSha256::enqueue(std::unique_lock<std::mutex> &lock, Piece piece)
{
    m_changed.wait(lock, [this] { return m_queue.size() < kMaxQueued; });
    m_queue.push_back(std::move(piece));
}

void BackgroundSha256::addPiece(QByteArray *piece)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!startWorker()) {
        lock.unlock();
        m_hash.addData(*piece);
        piece->resize(0);
        return;
    }
    enqueue(lock, Piece{std::move(*piece), QByteArray(), {}});
    *piece = QByteArray();
    if (!m_spares.empty()) {
        *piece = std::move(m_spares.back());
        m_spares.pop_back();
    }
    lock.unlock();
    m_changed.notify_all();
}

void BackgroundSha256::addRanges(const QByteArray &owner, std::vector<QByteArrayView> ranges)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!startWorker()) {
        lock.unlock();
        for (const QByteArrayView range : ranges)
            m_hash.addData(range);
        return;
    }
    enqueue(lock, Piece{QByteArray(), owner, std::move(ranges)});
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
        Piece piece = std::move(m_queue.front());
        m_queue.pop_front();
        m_hashing = true;
        lock.unlock();
        m_hash.addData(piece.bytes);
        for (const QByteArrayView range : piece.ranges)
            m_hash.addData(range);
        // The only reference left: emptying keeps the buffer for the caller's next piece.
        piece.bytes.resize(0);
        piece.owner = QByteArray();
        lock.lock();
        m_hashing = false;
        if (piece.bytes.capacity() > 0 && m_spares.size() < kMaxQueued)
            m_spares.push_back(std::move(piece.bytes));
        m_changed.notify_all();
    }
}
