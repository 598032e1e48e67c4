#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// One child process, run to its end: its wall time as the parent sees it
// (start-up included), its peak resident memory and processor time from wait4, and the
// "key=value" figures it printed.
struct ChildRun
{
    bool ok = false;
    double wallMs = 0;
    double maxRssMiB = 0;
    double cpuMs = 0; // user and system time of the child, from wait4
    QMap<QString, double> figures;
    QByteArray output;
};

ChildRun runChild(const QString &program, const QStringList &arguments);
