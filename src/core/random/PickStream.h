#pragma once

#include "RandomSource.h"

#include <QByteArray>
#include <QString>

// The picks of one batch, recomputable by anyone who knows the session secret
// S, the notary's numbers and the batch number k (docs/verification.md):
// block i is HMAC-SHA256(key S, UTF-8(notary) || 0x00 || k || i), k and i as
// 8-byte big-endian; the blocks are read 8 bytes at a time as big-endian x,
// and index(n) rejects x >= n * floor(2^64 / n) before returning x mod n, so
// every index is exactly equally likely.
class PickStream : public RandomSource
{
public:
    static constexpr int SecretSize = 32;

    PickStream(QByteArray secret, const QString &notaryNumbers, quint64 batch);

    quint64 index(quint64 n) override;
    // The next 8 bytes of the stream as a big-endian number.
    quint64 nextWord();

    // Block i of batch k, the unit a third party recomputes.
    static QByteArray block(const QByteArray &secret, const QString &notaryNumbers, quint64 batch, quint64 i);
    // A fresh secret from the operating system's cryptographic generator.
    static QByteArray newSecret();
    // SHA-256(S) in lower-case hex: shown before the first batch, checked against S when it is revealed.
    static QString commitment(const QByteArray &secret);

private:
    QByteArray m_secret;
    QByteArray m_messagePrefix; // UTF-8(notary) || 0x00 || k
    quint64 m_nextBlock = 0;
    QByteArray m_block;
    int m_used = 0; // bytes of m_block already taken
};
