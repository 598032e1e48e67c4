#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

#include <memory>

// SHA-256 through the system's crypto library, which uses the processor's
// SHA instructions: a list of a million lines hashes in a few tens of
// milliseconds instead of a few hundred. The digests are plain SHA-256.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void reset();
    void addData(QByteArrayView bytes);
    // The 32-byte digest of everything added since the last reset.
    QByteArray result() const;

    static QByteArray hash(QByteArrayView bytes);
    // Adds everything left to read from device, a piece at a time so a large file is never
    // held whole; false when a read failed.
    bool addData(QIODevice &device);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};
