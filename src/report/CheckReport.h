#pragma once

#include "ListCheck.h"

#include <QDateTime>
#include <QString>

class QPagedPaintDevice;

// 名单检查报告: the list check's findings on paper, for the notary to see and
// sign before the list is stored; painted onto any paged device (printer, PDF).
class CheckReport
{
public:
    struct Content
    {
        QString groupName;
        ListCheck::Report report;
        QDateTime time;

        QString titleText() const; // "<组>名单检查报告"
    };

    [[nodiscard]] static bool paint(const Content &content, QPagedPaintDevice *device, QString *error);
    // Written on A4 portrait; the file is replaced only when complete.
    [[nodiscard]] static bool writePdf(const Content &content, const QString &path, QString *error);
};
