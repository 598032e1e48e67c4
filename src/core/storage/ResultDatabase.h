#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// One row of the result tables. 房屋 exists only in 中签结果付表; it is ignored
// when writing 中签结果表 and read back empty from it.
struct ResultRow
{
    QString number;   // 序号
    QString content;  // 内容
    QString category; // 类别
    QString house;    // 房屋

    bool operator==(const ResultRow &) const = default;
};

// Rows made one at a time as they are stored: a save's ten thousand rows are never all held
// as strings at once, so storing them reuses the same few blocks of memory.
struct ResultRows
{
    qsizetype count = 0;
    std::function<ResultRow(qsizetype)> at;
};

// The SQLite file holding the two result tables. The file and its tables are
// created when missing. Every operation opens a connection of its own and
// closes it again, so nothing stays open between button presses.
class ResultDatabase
{
public:
    enum class Table {
        Results, // 中签结果表: every saved winner
        Printed  // 中签结果付表: the batch printed last, with 房屋
    };

    // Raised whenever the table layout changes, so a later program can migrate.
    static constexpr int kSchemaVersion = 2;

    explicit ResultDatabase(QString file);

    QString file() const { return m_file; }
    static QString tableName(Table table);

    // How long an operation waits for another program's lock before failing.
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }

    // The three operations. Each reports failure with a Chinese message naming the file and the reason.
    [[nodiscard]] bool appendRows(Table table, const QList<ResultRow> &rows, QString *error) const;
    [[nodiscard]] bool deleteAllRows(Table table, QString *error) const;
    [[nodiscard]] bool readRows(Table table, QList<ResultRow> *rows, QString *error) const;
    // Empties the table and appends rows in one transaction: either the new rows or the old ones remain.
    [[nodiscard]] bool replaceRows(Table table, const QList<ResultRow> &rows, QString *error) const;
    // Whether the save with this id was committed (see Transaction::markSaved).
    [[nodiscard]] bool hasSave(const QString &saveId, bool *found, QString *error) const;

    // A write that is held open while other work is done: nothing is stored
    // unless commit() succeeds; destroying it uncommitted rolls everything back.
    class Transaction
    {
    public:
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

        [[nodiscard]] bool appendRows(Table table, const QList<ResultRow> &rows, QString *error);
        [[nodiscard]] bool appendRows(Table table, const ResultRows &rows, QString *error);
        [[nodiscard]] bool deleteAllRows(Table table, QString *error);
        // Records that the save with this id is in the database, committed with the rows:
        // the one fact that tells, after a crash, whether the save's files are to be completed.
        [[nodiscard]] bool markSaved(const QString &saveId, QString *error);
        [[nodiscard]] bool commit(QString *error);
        void rollback();

    private:
        friend class ResultDatabase;
        struct Connection;
        explicit Transaction(std::unique_ptr<Connection> connection);
        std::unique_ptr<Connection> m_connection;
        bool m_open = true;
    };

    // Opens a connection, creates the tables when missing and takes the write
    // lock at once, so a locked or damaged database is found before anything else is written.
    [[nodiscard]] std::unique_ptr<Transaction> begin(QString *error) const;

private:
    static std::unique_ptr<Transaction::Connection> openConnection(const QString &file, int busyTimeoutMs,
                                                                   QString *error);

    QString m_file;
    int m_busyTimeoutMs = 2000;
};
