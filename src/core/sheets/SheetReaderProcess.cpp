#include "SheetReaderProcess.h"

#include "SheetTableStream.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

namespace {

QString &programOverride()
{
    static QString path;
    return path;
}

SheetTable failed(const QString &path, const QString &what)
{
    SheetTable table;
    table.error = QStringLiteral("无法读取“%1”：%2").arg(QDir::toNativeSeparators(path), what);
    return table;
}

void limit(int resource, rlim_t value)
{
    const rlimit limits{value, value};
    setrlimit(resource, &limits);
}

} // namespace

QString SheetReaderProcess::program()
{
    if (!programOverride().isEmpty())
        return programOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lottery-sheet-reader");
}

void SheetReaderProcess::setProgram(const QString &path)
{
    programOverride() = path;
}

SheetTable SheetReaderProcess::read(const QString &path, int sheetIndex)
{
    return run(program(), path, sheetIndex, Limits());
}

SheetTable SheetReaderProcess::run(const QString &program, const QString &path, int sheetIndex, const Limits &limits)
{
    if (!QFileInfo(program).isExecutable())
        return failed(path, QStringLiteral("找不到读表程序 %1，请重新安装本程序").arg(QDir::toNativeSeparators(program)));
    QProcess process;
    process.setProgram(program);
    // The path is one argument, after "--": no shell sees it, and a name starting with "-" is a name.
    process.setArguments({QStringLiteral("--sheet"), QString::number(sheetIndex), QStringLiteral("--"), path});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const rlim_t memory = rlim_t(limits.memoryBytes);
    const rlim_t cpu = rlim_t(limits.cpuSeconds);
    // Runs in the child between fork and exec: setrlimit only. AddressSanitizer reserves terabytes
    // of address space, so an instrumented build limits processor time alone.
    process.setChildProcessModifier([memory, cpu] {
#if !defined(__SANITIZE_ADDRESS__)
        limit(RLIMIT_AS, memory);
#else
        (void)memory;
#endif
        limit(RLIMIT_CPU, cpu);
        limit(RLIMIT_CORE, 0);
    });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(limits.timeoutMs))
        return failed(path, QStringLiteral("读表程序未能启动（%1）").arg(process.errorString()));
    QByteArray output;
    const QDeadlineTimer deadline(limits.timeoutMs);
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            process.kill();
            process.waitForFinished(-1);
            return failed(path, QStringLiteral("超过 %1 秒仍未读完，已停止读取。文件可能已损坏或过大，请在表格软件中另存后再导入")
                                    .arg(limits.timeoutMs / 1000.0, 0, 'g', 3));
        }
        process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 200)));
        output += process.readAllStandardOutput();
    }
    output += process.readAllStandardOutput();
    if (process.exitStatus() == QProcess::CrashExit) {
        const int signal = process.exitCode();
        if (signal == SIGXCPU || signal == SIGKILL)
            return failed(path, QStringLiteral("读取用时超过上限，已停止读取。文件可能已损坏，请在表格软件中另存后再导入"));
        return failed(path, QStringLiteral("文件内容有误，读表程序出错退出（信号 %1）。本程序未受影响；请在表格软件中打开、另存后再导入")
                                .arg(signal));
    }
    if (process.exitCode() == kExitOutOfMemory)
        return failed(path, QStringLiteral("读取所需的内存超过上限，已停止读取。文件可能已损坏或过大"));
    SheetTable table;
    if (process.exitCode() != 0 || !SheetTableStream::decode(output, &table))
        return failed(path, QStringLiteral("读表程序未给出完整结果（退出码 %1）").arg(process.exitCode()));
    return table;
}
