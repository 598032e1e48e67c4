// lottery-verify: checks draw records offline and prints the result in Chinese.
#include "AppFolder.h"
#include "LargeAllocations.h"
#include "RecordVerifier.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char *argv[])
{
    LargeAllocations::returnToSystemWhenFreed();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lottery-verify"));
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    // Drops the program's own name, so the first entry is the target to check.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        out << QStringLiteral("用法：lottery-verify <摇号记录文件(.jsonl) 或 程序文件夹> [打印单上的记录哈希值 ...]\n"
                              "核对摇号记录：链接完整、承诺值与公开的秘密值相符、每批中签结果可由公开数据复算、"
                              "已保存的批次在中签名单和数据库中。通过时退出码为0，否则为1。\n");
        // The same exit code as a failed check, so a script cannot take a call without a target
        // for a pass.
        return 1;
    }
    const QFileInfo target(arguments.first());
    if (!target.exists()) {
        out << QStringLiteral("找不到“%1”\n验证未通过\n").arg(arguments.first());
        return 1;
    }
    // A folder is verified as a whole; the hash values after the first argument are passed on only
    // when the target is a record file.
    const RecordVerifier::Result result =
        target.isDir() ? RecordVerifier::verifyFolder(AppFolder(target.absoluteFilePath()))
                       : RecordVerifier::verifyRecord(target.absoluteFilePath(), arguments.mid(1));
    // The report is printed whether or not the check passed.
    for (const QString &line : result.report)
        out << line << '\n';
    return result.ok ? 0 : 1;
}
