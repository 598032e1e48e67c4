#include "ListCopyQueue.h"

#include "DrawRecord.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Job
{
    AppFolder app;
    QByteArray bytes; // shares the loaded list's buffer: nothing is copied in memory
    QString fingerprint;
    std::shared_ptr<const void> bytesOwner;
    std::promise<QString> done;
};

QString write(Job &job)
{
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
    return queue().add(Job{app, bytes, fingerprint, std::move(bytesOwner), {}});
}

void ListCopyQueue::waitAll()
{
    queue().waitAll();
}
