/*
 * Opens its own SQLite connection to a file under a name that no other instance uses, so a test
 * can run SQL beside the application's connection.
 */
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// A second, independent connection to the file, as another program would hold it.
class RawConnection
{
public:
    explicit RawConnection(const QString &file) : m_name(QStringLiteral("test-raw-%1").arg(++s_counter))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db->setDatabaseName(file);
        m_db->open();
    }
    // The handle must be gone before removeDatabase, or Qt warns that the connection is still in
    // use; hence the optional.
    ~RawConnection()
    {
        m_db->close();
        m_db.reset();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool exec(const QString &sql)
    {
        QSqlQuery query(*m_db);
        return query.exec(sql);
    }
    // A failed query and one without rows both give an empty list.
    QStringList column(const QString &sql)
    {
        QStringList values;
        QSqlQuery query(*m_db);
        if (query.exec(sql)) {
            while (query.next())
                values.append(query.value(0).toString());
        }
        return values;
    }

private:
    static inline int s_counter = 0;
    QString m_name;
    std::optional<QSqlDatabase> m_db;
};
