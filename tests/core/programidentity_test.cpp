// The program's identity on the record is the SHA-256 of the very file that runs, as sha256sum
// prints it, so it can be held against the SHA256SUMS published with the bundle.
#include "ProgramIdentity.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

TEST(ProgramIdentity, TheExecutablesHashIsThatOfTheFileThatRuns)
{
    QFile self(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QString expected =
        QString::fromLatin1(QCryptographicHash::hash(self.readAll(), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(ProgramIdentity::executableHash(), expected);
    EXPECT_EQ(ProgramIdentity::shortForm(expected),
              expected.left(4) + u' ' + expected.mid(4, 4) + u' ' + expected.mid(8, 4) + u' ' + expected.mid(12, 4));
    EXPECT_FALSE(ProgramIdentity::version().isEmpty());
}
