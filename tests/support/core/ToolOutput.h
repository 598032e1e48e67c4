#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// What a command-line tool (pdftotext, zbarimg) printed, as UTF-8 in compatibility form: the PDF
// text layer names some ideographs by their radicals (⼀ for 一), normalised back. Empty when the
// tool failed or took over a minute.
inline QString toolOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}
