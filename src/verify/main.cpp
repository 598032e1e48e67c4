// lottery-verify: checks draw records offline and prints the result in Chinese.
#include "AppFolder.h"
#include "LargeAllocations.h"
#include "ListFingerprint.h"
#include "ProgramIdentity.h"
#include "RecordVerifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

QString usage()
{
    return QStringLiteral(
        "用法：lottery-verify <程序文件夹 或 摇号记录文件(.jsonl)> [--commitment <承诺值>] ... "
        "[--sheet-hash <打印单上的哈希值>] ... [<打印单上的哈希值> ...]\n"
        "      lottery-verify --program-hash（列出程序 lottery 与 lottery-verify 的 SHA-256）\n"
        "核对摇号记录：链接完整、各次打开前后相接、承诺值与公开的秘密值相符、每批中签结果可由公开数据复算、"
        "已保存的批次在中签名单和数据库中。公证人员记下的承诺值（屏幕或摇号公示单上的）和打印单上的哈希值"
        "（完整的64位，或前16位）必须各有对应的记录。通过时退出码为0，未通过为1，参数无法使用为2。\n");
}

} // namespace

int main(int argc, char *argv[])
{
    LargeAllocations::returnToSystemWhenFreed();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lottery-verify"));
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        out << usage();
        return 2;
    }
    // What to hold against the SHA256SUMS published with the bundle, and against the programHash of
    // a record's opened line.
    if (arguments == QStringList{QStringLiteral("--program-hash")}) {
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lottery"));
        QString error;
        const QString programHash = QFileInfo::exists(program) ? ListFingerprint::ofFile(program, &error) : QString();
        out << QStringLiteral("版本 %1\n").arg(ProgramIdentity::version());
        out << QStringLiteral("%1  lottery\n")
                   .arg(programHash.isEmpty() ? QStringLiteral("（找不到程序 lottery）") : programHash);
        out << QStringLiteral("%1  lottery-verify\n").arg(ProgramIdentity::executableHash());
        out << QStringLiteral("请与随程序发布的 SHA256SUMS 核对，并与摇号记录“opened”行的 programHash 核对。\n");
        return programHash.isEmpty() ? 1 : 0;
    }
    // What the notary noted is used after a folder as after a record; what cannot be used is refused, never skipped.
    RecordVerifier::Notes notes;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        QStringList *into = &notes.sheetHashes;
        QString option;
        if (argument.startsWith(QStringLiteral("--"))) {
            const qsizetype equals = argument.indexOf(u'=');
            option = equals < 0 ? argument : argument.left(equals);
            if (option == QStringLiteral("--commitment"))
                into = &notes.commitments;
            else if (option != QStringLiteral("--sheet-hash")) {
                out << QStringLiteral("无法使用的参数“%1”：没有这个选项\n").arg(argument) << usage();
                return 2;
            }
            if (equals >= 0) {
                argument = argument.mid(equals + 1);
            } else if (i + 1 < arguments.size()) {
                argument = arguments.at(++i);
            } else {
                out << QStringLiteral("无法使用的参数“%1”：后面缺少哈希值\n").arg(option) << usage();
                return 2;
            }
        }
        if (RecordVerifier::normalizedHash(argument).isEmpty()) {
            out << QStringLiteral("无法使用的参数“%1”：不是16到64位的十六进制哈希值\n").arg(argument) << usage();
            return 2;
        }
        into->append(argument);
    }
    const QFileInfo target(arguments.first());
    if (!target.exists()) {
        out << QStringLiteral("找不到“%1”\n验证未通过\n").arg(arguments.first());
        return 1;
    }
    const RecordVerifier::Result result =
        target.isDir() ? RecordVerifier::verifyFolder(AppFolder(target.absoluteFilePath()), notes)
                       : RecordVerifier::verifyRecord(target.absoluteFilePath(), notes);
    for (const QString &line : result.report)
        out << line << '\n';
    return result.ok ? 0 : 1;
}
