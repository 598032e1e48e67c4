#include "BackgroundTransaction.h"

#include <memory>
#include <system_error>

BackgroundTransaction::BackgroundTransaction(ResultDatabase database, ResultDatabase::Table table, ResultRows rows,
                                             QString saveId)
    : m_written(m_writtenPromise.get_future().share()), m_end(m_endPromise.get_future())
{
    try {
        m_thread = std::thread([this, database = std::move(database), table, rows = std::move(rows),
                                saveId = std::move(saveId)]() mutable {
            run(std::move(database), table, std::move(rows), std::move(saveId));
        });
    } catch (const std::system_error &error) {
        // No thread to be had: the save fails with the reason, and nothing of it is stored.
        const Outcome refused{
            false,
            QStringLiteral("系统无法再启动线程（%1），数据库没有写入。").arg(QString::fromLocal8Bit(error.what()))};
        m_writtenPromise.set_value(refused);
        m_endPromise.set_value(refused);
    }
}

BackgroundTransaction::~BackgroundTransaction()
{
    rollback();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundTransaction::run(ResultDatabase database, ResultDatabase::Table table, ResultRows rows, QString saveId)
{
    std::future<bool> decision = m_decisionPromise.get_future();
    Outcome written;
    std::unique_ptr<ResultDatabase::Transaction> transaction = database.begin(&written.error);
    written.ok = transaction && transaction->appendRows(table, rows, &written.error) &&
                 transaction->markSaved(saveId, &written.error);
    m_writtenPromise.set_value(written);
    Outcome end;
    if (decision.get() && written.ok)
        end.ok = transaction->commit(&end.error);
    else
        end.error = written.error;
    // Uncommitted, it rolls back here; the connection closes on the thread that opened it.
    transaction.reset();
    m_endPromise.set_value(end);
}

bool BackgroundTransaction::waitUntilWritten(QString *error)
{
    const Outcome &written = m_written.get();
    if (!written.ok && error)
        *error = written.error;
    return written.ok;
}

BackgroundTransaction::Outcome BackgroundTransaction::decide(bool commit)
{
    if (m_decided)
        return Outcome{false, QString()};
    m_decided = true;
    m_decisionPromise.set_value(commit);
    return m_end.get();
}

bool BackgroundTransaction::commit(QString *error)
{
    if (!waitUntilWritten(error)) {
        rollback();
        return false;
    }
    const Outcome end = decide(true);
    if (!end.ok && error)
        *error = end.error;
    return end.ok;
}

void BackgroundTransaction::rollback()
{
    (void)decide(false);
}
