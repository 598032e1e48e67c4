#include "SessionPickSource.h"

SessionPickSource::SessionPickSource(QByteArray secret, QString notaryNumbers)
    : m_secret(std::move(secret)), m_notary(std::move(notaryNumbers))
{}

void SessionPickSource::beginBatch(quint64 batch)
{
    m_stream.emplace(m_secret, m_notary, batch);
}

quint64 SessionPickSource::index(quint64 n)
{
    Q_ASSERT(m_stream.has_value());
    return m_stream->index(n);
}
