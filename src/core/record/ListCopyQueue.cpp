#include "ListCopyQueue.h"

#include "CheckedFile.h"
#include "DrawRecord.h"
#include "SaveIntent.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Job
{
    enum class Kind { Keep, SeparateShared };
    Kind kind = Kind::Keep;
    AppFolder app;
    QByteArray bytes; // shares the loaded list's buffer: nothing is copied in memory
    QString fingerprint;
    std::shared_ptr<const void> bytesOwner;
    std::promise<QString> done;
};

// Makes the copy at path, named fingerprint, a file of its own: its bytes are read and written
// anew (beside the unfinished saves, which no backup takes), checked against the name, synced
// and renamed over the second name.
QString separate(const AppFolder &app, const QString &path, const QString &fingerprint)
{
    const QString intents = SaveIntent::intentsFolder(app);
    QString error;
    if (!CheckedFile::makeFolder(intents, &error))
        return error;
    const QString separated = QDir(intents).filePath(fingerprint + QStringLiteral(".separating"));
    QFile::remove(separated); // left by a process killed here
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件“%1”").arg(CheckedFile::shown(path));
    CheckedFile file(separated, CheckedFile::Mode::CreateNew);
    if (!file.open(&error))
        return error;
    file.makeReadOnly();
    QByteArray piece;
    do {
        piece = source.read(qint64(8) << 20);
        if (!file.write(piece, &error))
            return error;
    } while (!piece.isEmpty());
    if (source.error() != QFileDevice::NoError)
        return QStringLiteral("无法读取文件“%1”").arg(CheckedFile::shown(path));
    if (QString::fromLatin1(file.checksum().toHex()) != fingerprint)
        return QString(); // changed in place already: nothing of the original is left to keep
    if (!file.commitWithoutFolder(&error) || !CheckedFile::rename(separated, path, &error)) {
        QFile::remove(separated);
        return error;
    }
    return CheckedFile::syncFolder(QFileInfo(path).absolutePath(), &error) ? QString() : error;
}

QString separateShared(const AppFolder &app)
{
    static const QRegularExpression copyName(QStringLiteral("^[0-9a-f]{64}\\.txt$"));
    QDirIterator it(DrawRecord::folder(app), QDir::Files);
    QString failed;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        struct stat info
        {
        };
        if (!copyName.match(name).hasMatch() || ::lstat(QFile::encodeName(path).constData(), &info) != 0 ||
            info.st_nlink < 2)
            continue;
        const QString error = separate(app, path, name.chopped(4));
        if (failed.isEmpty())
            failed = error;
    }
    return failed;
}

QString write(Job &job)
{
    if (job.kind == Job::Kind::SeparateShared)
        return separateShared(job.app);
    QString error;
    return DrawRecord::keepListCopy(job.app, job.bytes, job.fingerprint, &error) ? QString() : error;
}

class Queue
{
public:
    Queue()
    {
        // A child made by fork has none of this process's threads: its queue starts afresh,
        // with no worker (the tests fork a draw to kill it). The lock is held across the fork
        // so no copy of it is taken half changed.
        pthread_atfork([] { queueForFork()->m_mutex.lock(); }, [] { queueForFork()->m_mutex.unlock(); },
                       [] {
                           Queue *queue = queueForFork();
                           (void)queue->m_worker.release(); // that thread is not in this process
                           // The parent's jobs are left as they are, not destroyed: letting go of
                           // a job's mapped list here would give up the parent's lease on it.
                           new (&queue->m_jobs) std::deque<Job>();
                           queue->m_working = false;
                           // The parent's waiters are not here either: both start new.
                           new (&queue->m_changed) std::condition_variable();
                           new (&queue->m_mutex) std::mutex();
                       });
    }
    ~Queue()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_working; }); // the queued copies are written first
        lock.unlock();
        if (m_worker)
            m_worker->join();
    }

    ListCopyQueue::Done add(Job job)
    {
        ListCopyQueue::Done done = job.done.get_future().share();
        std::unique_lock lock(m_mutex);
        if (!m_working) {
            // The worker ends when the queue is empty; the next copy starts another.
            if (m_worker)
                m_worker->join();
            m_worker.reset();
            try {
                m_worker = std::make_unique<std::thread>([this] { run(); });
            } catch (const std::system_error &) {
                // No thread to be had: the copy is written now, as the caller waits.
                lock.unlock();
                job.done.set_value(write(job));
                return done;
            }
            m_working = true;
        }
        m_jobs.push_back(std::move(job));
        return done;
    }

    void waitAll()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_working; });
    }

private:
    void run()
    {
        // Work in the background: the screen that queued the copies is painting its first
        // frame meanwhile. At the lowest priority the copies still run on any free processor,
        // and the start key waits for them. Refused, they run at the usual priority.
        (void)::setpriority(PRIO_PROCESS, id_t(::gettid()), 19);
        std::unique_lock lock(m_mutex);
        while (!m_jobs.empty()) {
            {
                Job job = std::move(m_jobs.front());
                m_jobs.pop_front();
                lock.unlock();
                job.done.set_value(write(job));
            } // the job, and a mapped list it may hold the last of, let go of outside the lock
            lock.lock();
        }
        m_working = false;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_working = false; // a worker runs and takes the jobs in turn
    std::unique_ptr<std::thread> m_worker;

    static Queue *queueForFork();
};

Queue &queue()
{
    static Queue instance;
    return instance;
}

Queue *Queue::queueForFork()
{
    return &queue(); // constructed before the handlers that call this were registered
}

} // namespace

ListCopyQueue::Done ListCopyQueue::keep(const AppFolder &app, const QByteArray &bytes, const QString &fingerprint,
                                        std::shared_ptr<const void> bytesOwner)
{
    return queue().add(Job{Job::Kind::Keep, app, bytes, fingerprint, std::move(bytesOwner), {}});
}

ListCopyQueue::Done ListCopyQueue::separateShared(const AppFolder &app)
{
    return queue().add(Job{Job::Kind::SeparateShared, app, {}, {}, {}, {}});
}

void ListCopyQueue::waitAll()
{
    queue().waitAll();
}
