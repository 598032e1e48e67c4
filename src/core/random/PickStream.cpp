#include "PickStream.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtEndian>

namespace {

void appendBigEndian(QByteArray *out, quint64 value)
{
    char bytes[8];
    qToBigEndian(value, bytes);
    out->append(bytes, 8);
}

QByteArray messagePrefix(const QString &notaryNumbers, quint64 batch)
{
    QByteArray prefix = notaryNumbers.toUtf8();
    prefix.append('\0');
    appendBigEndian(&prefix, batch);
    return prefix;
}

} // namespace

PickStream::PickStream(QByteArray secret, const QString &notaryNumbers, quint64 batch)
    : m_secret(std::move(secret)), m_messagePrefix(messagePrefix(notaryNumbers, batch))
{}

QByteArray PickStream::block(const QByteArray &secret, const QString &notaryNumbers, quint64 batch, quint64 i)
{
    QByteArray message = messagePrefix(notaryNumbers, batch);
    appendBigEndian(&message, i);
    return QMessageAuthenticationCode::hash(message, secret, QCryptographicHash::Sha256);
}

quint64 PickStream::nextWord()
{
    if (m_block.isEmpty() || m_used == m_block.size()) {
        QByteArray message = m_messagePrefix;
        appendBigEndian(&message, m_nextBlock++);
        m_block = QMessageAuthenticationCode::hash(message, m_secret, QCryptographicHash::Sha256);
        m_used = 0;
    }
    const quint64 word = qFromBigEndian<quint64>(m_block.constData() + m_used);
    m_used += 8;
    return word;
}

quint64 PickStream::index(quint64 n)
{
    Q_ASSERT(n > 0);
    // 2^64 mod n values at the top would make the small indices more likely: they are rejected.
    const quint64 excess = (~quint64(0) % n + 1) % n;
    const quint64 limit = quint64(0) - excess; // n * floor(2^64 / n), or 0 meaning 2^64
    for (;;) {
        const quint64 x = nextWord();
        if (excess == 0 || x < limit)
            return x % n;
    }
}

QByteArray PickStream::newSecret()
{
    QByteArray secret(SecretSize, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(secret.data()), SecretSize / 4);
    return secret;
}

QString PickStream::commitment(const QByteArray &secret)
{
    return QString::fromLatin1(QCryptographicHash::hash(secret, QCryptographicHash::Sha256).toHex());
}
