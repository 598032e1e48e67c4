#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

// The 摇号公示单: one A4 page that fixes, before the notary's numbers are taken,
// what this opening of the draw screen will draw from: the group, each list with
// its line count and fingerprint, the commitment of the secret, the folder's
// opening number and time, and a QR code of all of it with the hash of the
// record line written for it. The notary signs it; lottery-verify takes the
// commitment or the hash printed on it.
class OpeningNotice
{
public:
    struct List
    {
        QString role; // 申购名单 / 房源编号
        QString file; // relative to the application folder
        qint64 lines = 0;
        QString fingerprint;
    };
    struct Notice
    {
        QString drawTitle;
        QString currentGroupName;
        qint64 opening = 0;
        QString openedAt; // as the record holds it
        QList<List> lists;
        QString commitment;
        QString recordHash;  // of the noticePrinted line
        QString programHash; // SHA-256 of the program that drew; its first 16 digits are printed
        QString version;
        QDateTime printTime;

        QString titleText() const; // "摇号公示单"
        // The lines of the notice, also what the QR code carries.
        QStringList facts() const;
    };

    [[nodiscard]] static bool paint(const Notice &notice, QPagedPaintDevice *device, QString *error);
    // A4 portrait PDF with its text layer; replaced only when complete.
    [[nodiscard]] static bool writePdf(const Notice &notice, const QString &path, QString *error);

    // 64 hex digits in four groups of 16, so they can be read out and compared group by group.
    static QString grouped(const QString &hex);
};
