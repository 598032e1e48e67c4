#pragma once

#include "PickStream.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The random source of a draw screen's session: the picks of batch k come from
// PickStream(S, notary's numbers, k). beginBatch(k) is called before each
// batch's picks; the draw session's pick logic does not know the difference.
class SessionPickSource : public RandomSource
{
public:
    SessionPickSource(QByteArray secret, QString notaryNumbers);

    void setNotaryNumbers(const QString &notaryNumbers) { m_notary = notaryNumbers; }
    const QString &notaryNumbers() const { return m_notary; }
    const QByteArray &secret() const { return m_secret; }

    void beginBatch(quint64 batch);
    // Index from the current batch's stream; a pick before any beginBatch is a programming error.
    quint64 index(quint64 n) override;

private:
    QByteArray m_secret;
    QString m_notary;
    std::optional<PickStream> m_stream;
};
