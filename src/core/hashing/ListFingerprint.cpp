#include "ListFingerprint.h"

#include "FileProblem.h"
#include "ListPieces.h"
#include "Sha256.h"

#include <QFile>

#include <algorithm>
#include <system_error>
#include <unistd.h>

QString ListFingerprint::ofBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(Sha256::hash(bytes).toHex());
}

std::shared_future<QString> ListFingerprint::ofBytesBeside(const QByteArray &bytes,
                                                           std::shared_ptr<const void> bytesOwner)
{
    return std::async(std::launch::async | std::launch::deferred,
                      [bytes, owner = std::move(bytesOwner)] { return ofBytes(bytes); })
        .share();
}

QString ListFingerprint::ofFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件 %1：%2").arg(path, FileProblem::openReason(path));
        return QString();
    }
    // Hashed in pieces, so a large list is never held twice.
    Sha256 hash;
    if (!hash.addData(file)) {
        if (error)
            *error = QStringLiteral("无法读取文件 %1：%2").arg(path, FileProblem::readReason());
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString ListFingerprint::shortForm(const QString &fingerprint)
{
    QStringList groups;
    for (int i = 0; i < 4; ++i)
        groups.append(fingerprint.mid(i * 4, 4));
    return groups.join(QLatin1Char(' '));
}

ListFileChecksum::ListFileChecksum(std::shared_ptr<const EncodedLines> lines, std::span<const qsizetype> taken,
                                   EncodedLines::ListOptions options)
    : m_lines(std::move(lines)), m_taken(taken.begin(), taken.end()), m_options(options), m_process(::getpid())
{
    try {
        m_thread = std::thread([this] {
            QByteArray digest = of(*m_lines, m_taken, m_options, &m_stop);
            const std::lock_guard lock(m_mutex);
            m_digest = std::move(digest);
            m_finished = true;
            m_done.notify_all();
        });
    } catch (const std::system_error &) {
        // No thread to be had: result() works it out.
    }
}

ListFileChecksum::~ListFileChecksum()
{
    m_stop = true;
    if (!m_thread.joinable())
        return;
    if (::getpid() == m_process)
        m_thread.join();
    else
        m_thread.detach(); // a forked child's copy of a thread it does not have
}

QByteArray ListFileChecksum::result()
{
    // A forked child (the fault tests fork a save to kill it) has no such thread: it works the
    // digest out alone. A fork while the thread runs can still leave the child an allocator lock
    // it will never get, so the tests fork only once result() has returned here.
    if (::getpid() != m_process)
        return of(*m_lines, m_taken, m_options);
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable() && !m_finished) {
        m_digest = of(*m_lines, m_taken, m_options);
        m_finished = true;
    }
    m_done.wait(lock, [this] { return m_finished; });
    // Joined too, so no thread of it is left running (still exiting) once the digest is had.
    if (m_thread.joinable())
        m_thread.join();
    return m_digest;
}

QByteArray ListFileChecksum::of(const EncodedLines &lines, std::span<const qsizetype> taken,
                                EncodedLines::ListOptions options, const std::atomic<bool> *stop)
{
    Sha256 sha;
    const auto going = [stop] { return !stop || !stop->load(std::memory_order_relaxed); };
    // The pieces the save writes, so the bytes hashed are the bytes written.
    const bool whole = ListPieces::forEach(
        lines, options.trimSpaces, taken,
        [&](std::vector<QByteArrayView> &&ranges, qsizetype) {
            for (const QByteArrayView range : ranges)
                sha.addData(range);
            return going();
        },
        [&](QByteArray *piece, qsizetype) {
            sha.addData(*piece);
            return going();
        });
    if (!whole)
        return {};
    if (options.extraLineEnd)
        sha.addData(QByteArrayView("\r\n", 2));
    return sha.result();
}
