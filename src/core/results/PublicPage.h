#pragma once

#include "AppFolder.h"
#include "WinnerRows.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

// The public results page (公示网页): one self-contained HTML file that opens
// from a USB stick in any browser without a network. It shows the saved
// winners of the chosen draws (ID numbers masked), the facts of their draw
// records (list fingerprints, commitment, notary's numbers, batches, hashes)
// and carries a verifier of its own that recomputes the draw from the record
// files and list copies the reader gives it, with the browser's cryptography.
// The page's data is JSON in a script block of its own: no text from a list
// ever becomes markup or script.
class PublicPage
{
public:
    // The page's data: the winners of groups (as WinnerRows::read gave them; their batches are
    // taken from the draw records here) and the facts of every draw record of those draws. A
    // record's secret is there only once its closing line has revealed it.
    static QJsonObject gather(const AppFolder &folder, const QString &drawTitle, const QList<WinnerRows::Group> &groups,
                              const QDateTime &exportedAt);
    // The facts of one draw record as the page states them.
    static QJsonObject recordFacts(const QString &recordPath);

    // The page itself: the template with the title and the data filled in.
    static QByteArray html(const QJsonObject &data);
    // Replaces path as a whole; on failure path is untouched and error says why.
    [[nodiscard]] static bool write(const QString &path, const QJsonObject &data, QString *error);

    // path with ".html" added unless it ends in .html or .htm.
    static QString withSuffix(const QString &path);
    static bool isPagePath(const QString &path);
};
