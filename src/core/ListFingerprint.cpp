/*
 * Turns bytes held in memory or read from a file into a SHA-256 string of one form, so the results
 * of the two ways can be compared as plain text.
 */
#include "ListFingerprint.h"

#include "Sha256.h"

#include <QFile>

QString ListFingerprint::ofBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(Sha256::hash(bytes).toHex());
}

std::shared_future<QString> ListFingerprint::ofBytesBeside(const QByteArray &bytes,
                                                           std::shared_ptr<const void> bytesOwner)
{
    // The lambda carries owner unused: its only task is to keep the memory behind bytes alive
    // until the hash is done.
    return std::async(std::launch::async | std::launch::deferred,
                      [bytes, owner = std::move(bytesOwner)] { return ofBytes(bytes); })
        .share();
}

QString ListFingerprint::ofFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件 %1：%2").arg(path, file.errorString());
        return QString();
    }
    // Hashed in pieces, so a large list is never held twice.
    Sha256 hash;
    if (!hash.addData(file)) {
        if (error)
            *error = QStringLiteral("无法读取文件 %1：%2").arg(path, file.errorString());
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString ListFingerprint::shortForm(const QString &fingerprint)
{
    QStringList groups;
    // mid() past the end gives an empty string, so an empty fingerprint comes out as three spaces.
    for (int i = 0; i < 4; ++i)
        groups.append(fingerprint.mid(i * 4, 4));
    return groups.join(QLatin1Char(' '));
}
