#pragma once

#include <QByteArray>
#include <QString>

#include <future>
#include <memory>

// The SHA-256 of a list file's bytes, in lower-case hex: a notary who notes it
// at the import can check later that the draw used exactly that list.
class ListFingerprint
{
public:
    static QString ofBytes(const QByteArray &bytes);
    // The same, worked out on a thread of its own while the caller goes on (or at the first
    // get() where no thread can be had). The bytes are shared, not copied; bytesOwner holds
    // them where the array does not (a mapped file) until they are hashed.
    static std::shared_future<QString> ofBytesBeside(const QByteArray &bytes,
                                                     std::shared_ptr<const void> bytesOwner = {});
    // Empty with error set when the file cannot be read.
    static QString ofFile(const QString &path, QString *error);
    // The first 16 hex digits in 4 groups of 4 ("3f2a 9c01 77de 0b4e"): short enough to read aloud.
    static QString shortForm(const QString &fingerprint);
};
