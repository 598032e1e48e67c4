#pragma once

#include "ResultDatabase.h"

#include <QList>
#include <QString>

#include <functional>
#include <future>
#include <thread>

// A saved batch's rows and its mark put into the database on a thread of its
// own, under the write lock but uncommitted, while the caller writes the
// batch's files; committed or rolled back when the caller says so. The
// connection lives and dies on that thread, as Qt's database connections must.
class BackgroundTransaction
{
public:
    // Starts at once: opens the database, takes its write lock, appends rows (made on
    // the thread) to table and marks saveId.
    BackgroundTransaction(ResultDatabase database, ResultDatabase::Table table, ResultRows rows, QString saveId);
    // Rolls back what is not committed and waits for the thread.
    ~BackgroundTransaction();
    BackgroundTransaction(const BackgroundTransaction &) = delete;
    BackgroundTransaction &operator=(const BackgroundTransaction &) = delete;

    // Waits until the rows and the mark are in; false with the reason when they could not be.
    [[nodiscard]] bool waitUntilWritten(QString *error);
    // Commits and waits; on failure nothing of the transaction is stored.
    [[nodiscard]] bool commit(QString *error);
    void rollback();

private:
    struct Outcome
    {
        bool ok = false;
        QString error;
    };
    void run(ResultDatabase database, ResultDatabase::Table table, ResultRows rows, QString saveId);
    Outcome decide(bool commit);

    std::promise<Outcome> m_writtenPromise;
    std::shared_future<Outcome> m_written;
    std::promise<bool> m_decisionPromise; // true: commit
    std::promise<Outcome> m_endPromise;
    std::future<Outcome> m_end;
    bool m_decided = false;
    std::thread m_thread;
};
