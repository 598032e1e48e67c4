#include "SessionPickSource.h"

SessionPickSource::SessionPickSource(QByteArray secret, QString notaryNumbers, Streams streams)
    : m_secret(std::move(secret)), m_notary(std::move(notaryNumbers)), m_streams(streams)
{}

void SessionPickSource::beginBatch(quint64 batch)
{
    if (m_streams == Streams::PerBatch)
        m_stream.emplace(m_secret, m_notary, batch);
    else if (!m_stream)
        m_stream.emplace(m_secret, m_notary, 1);
}

quint64 SessionPickSource::index(quint64 n)
{
    Q_ASSERT(m_stream.has_value());
    return m_stream->index(n);
}
