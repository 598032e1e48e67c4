#include "ResultDatabase.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <memory>
#include <optional>

namespace {

const QString &resultsTable()
{
    static const QString name = QStringLiteral("中签结果表");
    return name;
}

const QString &printedTable()
{
    static const QString name = QStringLiteral("中签结果付表");
    return name;
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Every operation gets a connection of its own name, so two operations (or a
// test holding a lock on the same file) never share one by accident.
QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("lottery-results-%1").arg(counter.fetchAndAddRelaxed(1));
}

// The reason of a failure in the operator's words. SQLite's primary result
// codes arrive as the driver's native error code.
QString reasonOf(const QSqlError &error)
{
    bool isNumber = false;
    const int code = error.nativeErrorCode().toInt(&isNumber) & 0xff;
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (detail.startsWith(QStringLiteral("no such table"))) {
        const QString table = detail.section(QLatin1Char(':'), 1).trimmed();
        return QStringLiteral("数据库中缺少数据表“%1”").arg(table);
    }
    if (isNumber) {
        switch (code) {
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            return QStringLiteral("数据库已被其他程序锁定，请关闭正在使用它的程序后重试");
        case 8: // SQLITE_READONLY
            return QStringLiteral("数据库文件是只读的");
        case 10: // SQLITE_IOERR
            return QStringLiteral("读写磁盘出错");
        case 11: // SQLITE_CORRUPT
        case 26: // SQLITE_NOTADB
            return QStringLiteral("数据库文件已损坏或不是数据库文件");
        case 13: // SQLITE_FULL
            return QStringLiteral("磁盘已满");
        case 14: // SQLITE_CANTOPEN
            return QStringLiteral("无法打开或创建数据库文件");
        default:
            break;
        }
    }
    return QStringLiteral("数据库出错（%1）").arg(detail);
}

QString columnList(ResultDatabase::Table table)
{
    return table == ResultDatabase::Table::Printed ? QStringLiteral("\"序号\", \"内容\", \"类别\", \"房屋\"")
                                                   : QStringLiteral("\"序号\", \"内容\", \"类别\"");
}

// Table names are fixed texts of the program, never outside input; values are always bound.
QString quoted(ResultDatabase::Table table)
{
    return QLatin1Char('"') + ResultDatabase::tableName(table) + QLatin1Char('"');
}

} // namespace

// One open connection; removed from Qt's registry once the handle is gone.
struct ResultDatabase::Transaction::Connection
{
    QString file;
    QString name;
    std::optional<QSqlDatabase> db;

    ~Connection()
    {
        if (db) {
            db->close();
            db.reset();
        }
        QSqlDatabase::removeDatabase(name);
    }

    QString failure(const QString &what, const QSqlError &error) const
    {
        return QStringLiteral("%1数据库“%2”失败：%3。").arg(what, nativePath(file), reasonOf(error));
    }

    // A failure of SQLite's own interface, told as the driver tells its own.
    QString failure(const QString &what, int code, sqlite3 *handle) const
    {
        const QString text = QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(code));
        return failure(what, QSqlError(text, text, QSqlError::StatementError, QString::number(code)));
    }

    // The driver's own connection: Qt's SQLite driver hands it out as "sqlite3*".
    sqlite3 *handle() const
    {
        const QVariant native = db->driver()->handle();
        return native.isValid() && qstrcmp(native.typeName(), "sqlite3*") == 0
                   ? *static_cast<sqlite3 *const *>(native.constData())
                   : nullptr;
    }

    bool exec(const QString &sql, const QString &what, QString *error)
    {
        QSqlQuery query(*db);
        if (!query.exec(sql)) {
            if (error)
                *error = failure(what, query.lastError());
            return false;
        }
        return true;
    }

    // Prepares sql, binds its one value and runs it; the failure names what was done.
    bool execBound(QSqlQuery &query, const QString &sql, const QVariant &value, const QString &what, QString *error)
    {
        if (!query.prepare(sql)) {
            if (error)
                *error = failure(what, query.lastError());
            return false;
        }
        query.bindValue(0, value);
        if (!query.exec()) {
            if (error)
                *error = failure(what, query.lastError());
            return false;
        }
        return true;
    }

    bool userVersion(int *version, QString *error)
    {
        QSqlQuery query(*db);
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
            if (error)
                *error = failure(QStringLiteral("读取"), query.lastError());
            return false;
        }
        *version = query.value(0).toInt();
        return true;
    }
};

ResultDatabase::ResultDatabase(QString file) : m_file(std::move(file)) {}

QString ResultDatabase::tableName(Table table)
{
    return table == Table::Printed ? printedTable() : resultsTable();
}

// Opens the file and makes sure both tables exist, creating them in one
// transaction so a half-made schema is never left behind.
std::unique_ptr<ResultDatabase::Transaction::Connection>
ResultDatabase::openConnection(const QString &file, int busyTimeoutMs, QString *error)
{
    using Connection = ResultDatabase::Transaction::Connection;
    auto connection = std::make_unique<Connection>();
    connection->file = file;
    connection->name = nextConnectionName();
    connection->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection->name);
    if (!connection->db->isValid()) {
        if (error)
            *error = QStringLiteral("无法打开数据库“%1”：缺少 SQLite 数据库驱动。").arg(nativePath(file));
        return nullptr;
    }
    const QFileInfo info(file);
    if (!QFileInfo(info.absolutePath()).isDir()) {
        if (error)
            *error = QStringLiteral("无法打开数据库“%1”：文件夹“%2”不存在。")
                         .arg(nativePath(file), nativePath(info.absolutePath()));
        return nullptr;
    }
    if (info.isDir()) {
        if (error)
            *error = QStringLiteral("无法打开数据库“%1”：这是一个文件夹。").arg(nativePath(file));
        return nullptr;
    }
    connection->db->setDatabaseName(file);
    connection->db->setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!connection->db->open()) {
        if (error)
            *error = connection->failure(QStringLiteral("打开"), connection->db->lastError());
        return nullptr;
    }

    int version = 0;
    if (!connection->userVersion(&version, error))
        return nullptr;
    if (version >= ResultDatabase::kSchemaVersion)
        return connection;

    const QString create = QStringLiteral("创建");
    if (!connection->exec(QStringLiteral("BEGIN IMMEDIATE"), create, error))
        return nullptr;
    // Another program may have created the tables while this one waited for the lock.
    bool ok = connection->userVersion(&version, error);
    if (ok && version < ResultDatabase::kSchemaVersion) {
        ok = connection->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"中签结果表\" "
                                             "(\"序号\" TEXT, \"内容\" TEXT, \"类别\" TEXT)"),
                              create, error) &&
             connection->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"中签结果付表\" "
                                             "(\"序号\" TEXT, \"内容\" TEXT, \"类别\" TEXT, \"房屋\" TEXT)"),
                              create, error) &&
             connection->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"已保存批次\" (\"编号\" TEXT PRIMARY KEY)"),
                              create, error) &&
             connection->exec(QStringLiteral("PRAGMA user_version = %1").arg(ResultDatabase::kSchemaVersion), create,
                              error);
    }
    if (ok)
        ok = connection->exec(QStringLiteral("COMMIT"), create, error);
    if (!ok) {
        connection->exec(QStringLiteral("ROLLBACK"), create, nullptr);
        return nullptr;
    }
    return connection;
}

std::unique_ptr<ResultDatabase::Transaction> ResultDatabase::begin(QString *error) const
{
    const QFileInfo info(m_file);
    // The read-only mark is honoured even where the file system would let an administrator write.
    if (info.isFile() && !(info.permissions() & QFileDevice::WriteOwner)) {
        if (error)
            *error = QStringLiteral("无法写入数据库“%1”：数据库文件是只读的。").arg(nativePath(m_file));
        return nullptr;
    }
    auto connection = openConnection(m_file, m_busyTimeoutMs, error);
    if (!connection)
        return nullptr;
    // The write lock is taken now, not at the first row, so a locked file is found before any other store changes.
    if (!connection->exec(QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("写入"), error))
        return nullptr;
    return std::unique_ptr<Transaction>(new Transaction(std::move(connection)));
}

ResultDatabase::Transaction::Transaction(std::unique_ptr<Connection> connection) : m_connection(std::move(connection))
{}

ResultDatabase::Transaction::~Transaction()
{
    rollback();
}

bool ResultDatabase::Transaction::appendRows(Table table, const QList<ResultRow> &rows, QString *error)
{
    return appendRows(table, ResultRows{rows.size(), [&rows](qsizetype i) { return rows.at(i); }}, error);
}

bool ResultDatabase::Transaction::appendRows(Table table, const ResultRows &rows, QString *error)
{
    // A save's ten thousand rows go through SQLite's own statement on the driver's connection:
    // the same values bound the same way, without a QSqlQuery round for each row.
    sqlite3 *handle = m_connection->handle();
    const auto failed = [&](int code) {
        if (error)
            *error = m_connection->failure(QStringLiteral("写入"), code, handle);
        return false;
    };
    const bool withHouse = table == Table::Printed;
    const QByteArray sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoted(table), columnList(table), withHouse ? QStringLiteral("?, ?, ?, ?") : QStringLiteral("?, ?, ?"))
            .toUtf8();
    sqlite3_stmt *prepared = nullptr;
    int code = sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &prepared, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(prepared, sqlite3_finalize);
    if (code != SQLITE_OK)
        return failed(code);
    // A null QString is bound as an empty text, never as NULL: the tables hold texts.
    const auto bind = [&](int column, const QString &text) {
        static const char16_t empty = 0;
        const void *data = text.isNull() ? &empty : static_cast<const void *>(text.utf16());
        return sqlite3_bind_text16(statement.get(), column, data, int(text.size() * sizeof(char16_t)), SQLITE_STATIC);
    };
    for (qsizetype i = 0; i < rows.count; ++i) {
        const ResultRow row = rows.at(i);
        if ((code = bind(1, row.number)) != SQLITE_OK || (code = bind(2, row.content)) != SQLITE_OK ||
            (code = bind(3, row.category)) != SQLITE_OK || (withHouse && (code = bind(4, row.house)) != SQLITE_OK))
            return failed(code);
        code = sqlite3_step(statement.get());
        if (code != SQLITE_DONE)
            return failed(code);
        sqlite3_reset(statement.get());
    }
    return true;
}

bool ResultDatabase::Transaction::deleteAllRows(Table table, QString *error)
{
    return m_connection->exec(QStringLiteral("DELETE FROM %1").arg(quoted(table)), QStringLiteral("清空"), error);
}

bool ResultDatabase::Transaction::markSaved(const QString &saveId, QString *error)
{
    QSqlQuery query(*m_connection->db);
    return m_connection->execBound(query, QStringLiteral("INSERT INTO \"已保存批次\" (\"编号\") VALUES (?)"), saveId,
                                   QStringLiteral("写入"), error);
}

bool ResultDatabase::Transaction::commit(QString *error)
{
    if (!m_open)
        return false;
    if (!m_connection->exec(QStringLiteral("COMMIT"), QStringLiteral("写入"), error)) {
        rollback();
        return false;
    }
    m_open = false;
    return true;
}

void ResultDatabase::Transaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    m_connection->exec(QStringLiteral("ROLLBACK"), QString(), nullptr);
}

bool ResultDatabase::appendRows(Table table, const QList<ResultRow> &rows, QString *error) const
{
    const std::unique_ptr<Transaction> transaction = begin(error);
    return transaction && transaction->appendRows(table, rows, error) && transaction->commit(error);
}

bool ResultDatabase::deleteAllRows(Table table, QString *error) const
{
    const std::unique_ptr<Transaction> transaction = begin(error);
    return transaction && transaction->deleteAllRows(table, error) && transaction->commit(error);
}

bool ResultDatabase::replaceRows(Table table, const QList<ResultRow> &rows, QString *error) const
{
    const std::unique_ptr<Transaction> transaction = begin(error);
    return transaction && transaction->deleteAllRows(table, error) && transaction->appendRows(table, rows, error) &&
           transaction->commit(error);
}

bool ResultDatabase::hasSave(const QString &saveId, bool *found, QString *error) const
{
    const auto connection = openConnection(m_file, m_busyTimeoutMs, error);
    if (!connection)
        return false;
    QSqlQuery query(*connection->db);
    if (!connection->execBound(query, QStringLiteral("SELECT 1 FROM \"已保存批次\" WHERE \"编号\" = ?"), saveId,
                               QStringLiteral("读取"), error))
        return false;
    *found = query.next();
    if (query.lastError().isValid()) {
        if (error)
            *error = connection->failure(QStringLiteral("读取"), query.lastError());
        return false;
    }
    return true;
}

bool ResultDatabase::readRows(Table table, QList<ResultRow> *rows, QString *error) const
{
    const auto connection = openConnection(m_file, m_busyTimeoutMs, error);
    if (!connection)
        return false;
    const bool withHouse = table == Table::Printed;
    QList<ResultRow> result;
    {
        QSqlQuery query(*connection->db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(columnList(table), quoted(table)))) {
            if (error)
                *error = connection->failure(QStringLiteral("读取"), query.lastError());
            return false;
        }
        while (query.next()) {
            ResultRow row;
            row.number = query.value(0).toString();
            row.content = query.value(1).toString();
            row.category = query.value(2).toString();
            if (withHouse)
                row.house = query.value(3).toString();
            result.append(std::move(row));
        }
        if (query.lastError().isValid()) {
            if (error)
                *error = connection->failure(QStringLiteral("读取"), query.lastError());
            return false;
        }
    }
    if (rows)
        *rows = std::move(result);
    return true;
}
