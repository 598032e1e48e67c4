/*
 * Computes SHA-256 through an OpenSSL digest context kept behind a private struct, so the header
 * needs no OpenSSL include. The constructor starts the digest, addData extends it, and result
 * reads it without ending it. reset starts again on the same context.
 */
#include "Sha256.h"

#include <openssl/evp.h>

struct Sha256::Context
{
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : m_context(std::make_unique<Context>())
{
    reset();
}

Sha256::~Sha256() = default;

void Sha256::reset()
{
    EVP_DigestInit_ex(m_context->md, EVP_sha256(), nullptr);
}

void Sha256::addData(QByteArrayView bytes)
{
    EVP_DigestUpdate(m_context->md, bytes.data(), size_t(bytes.size()));
}

QByteArray Sha256::result() const
{
    // Finishing a copy leaves this context open for more data, as QCryptographicHash does.
    EVP_MD_CTX *copy = EVP_MD_CTX_new();
    EVP_MD_CTX_copy_ex(copy, m_context->md);
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(copy, reinterpret_cast<unsigned char *>(digest.data()), &length);
    EVP_MD_CTX_free(copy);
    // The buffer has room for OpenSSL's largest digest, so it is cut to the 32 bytes SHA-256
    // writes.
    digest.resize(qsizetype(length));
    return digest;
}

QByteArray Sha256::hash(QByteArrayView bytes)
{
    Sha256 sha;
    sha.addData(bytes);
    return sha.result();
}

bool Sha256::addData(QIODevice &device)
{
    QByteArray piece(1 << 20, Qt::Uninitialized);
    qint64 got = 0;
    while ((got = device.read(piece.data(), piece.size())) > 0)
        addData(QByteArrayView(piece.constData(), got));
    // read gives 0 at the end and -1 on an error; pieces added before an error stay in the digest.
    return got == 0;
}
