#pragma once

#include "PickStream.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The random source of a draw screen's session. beginBatch(k) is called before
// each batch's picks; the draw session's pick logic does not know the difference.
// Records since format 2 read one stream for the whole opening (that of k = 1),
// each batch going on where the last one stopped: the picks in order are then
// fixed by S and the notary's numbers alone, and how the operator cuts them into
// batches or discards a batch decides only where a batch begins. Earlier records
// drew batch k from stream k.
class SessionPickSource : public RandomSource
{
public:
    enum class Streams { PerBatch, OnePerOpening };

    SessionPickSource(QByteArray secret, QString notaryNumbers, Streams streams = Streams::PerBatch);

    void setNotaryNumbers(const QString &notaryNumbers) { m_notary = notaryNumbers; }
    const QString &notaryNumbers() const { return m_notary; }
    const QByteArray &secret() const { return m_secret; }
    Streams streams() const { return m_streams; }

    void beginBatch(quint64 batch);
    // Index from the current batch's stream; a pick before any beginBatch is a programming error.
    quint64 index(quint64 n) override;

private:
    QByteArray m_secret;
    QString m_notary;
    Streams m_streams;
    std::optional<PickStream> m_stream;
};
