#include "BackupDialog.h"

#include "BackgroundWork.h"
#include "Dialogs.h"
#include "FolderCopy.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr int kBarSteps = 1000;

// Both kinds of slash count on every platform, since the path can be typed by hand.
bool endsWithSeparator(const QString &path)
{
    return path.endsWith(u'/') || path.endsWith(u'\\');
}

} // namespace

BackupDialog::BackupDialog(const AppServices &services, QWidget *parent) : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("frmbfsjk"));
    setWindowTitle(QStringLiteral("备份数据库"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(14);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_targetCaption = new QLabel(QStringLiteral("备份路径"), this);
    m_targetCaption->setObjectName(QStringLiteral("Label1"));
    m_targetPath = new QLineEdit(this);
    m_targetPath->setObjectName(QStringLiteral("Text1"));
    m_targetPath->setMinimumWidth(360);
    m_browseButton = new QPushButton(QStringLiteral("浏览"), this);
    m_browseButton->setObjectName(QStringLiteral("Command1"));
    m_browseButton->setAutoDefault(false);
    m_backupButton = new QPushButton(QStringLiteral("备份"), this);
    m_backupButton->setObjectName(QStringLiteral("Command2"));
    m_backupButton->setAutoDefault(false);
    m_backupButton->setMinimumWidth(100);
    // The row of the copy's caption and its bar comes and goes without the dialog changing size.
    m_busyRow = new QWidget(this);
    m_busyRow->setObjectName(QStringLiteral("BackupBusy"));
    QSizePolicy rowPolicy = m_busyRow->sizePolicy();
    rowPolicy.setRetainSizeWhenHidden(true);
    m_busyRow->setSizePolicy(rowPolicy);
    m_busyRow->setVisible(false);
    auto *busyLayout = new QHBoxLayout(m_busyRow);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    m_busyCaption = new QLabel(m_busyRow);
    m_busyCaption->setObjectName(QStringLiteral("BusyCaption"));
    m_progressBar = new QProgressBar(m_busyRow);
    m_progressBar->setObjectName(QStringLiteral("PBar1"));
    m_progressBar->setRange(0, kBarSteps);
    m_progressBar->setTextVisible(false);
    m_progressBar->setVisible(false);
    busyLayout->addWidget(m_busyCaption);
    busyLayout->addWidget(m_progressBar, 1);

    layout->addWidget(m_targetCaption, 0, 0);
    layout->addWidget(m_targetPath, 0, 1);
    layout->addWidget(m_browseButton, 0, 2);
    layout->addWidget(m_busyRow, 1, 0, 1, 3);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_backupButton);
    buttonRow->addStretch();
    layout->addLayout(buttonRow, 2, 0, 1, 3);
    layout->setColumnStretch(1, 1);

    connect(m_browseButton, &QPushButton::clicked, this, &BackupDialog::chooseTarget);
    connect(m_backupButton, &QPushButton::clicked, this, &BackupDialog::backUp);
}

void BackupDialog::load()
{
    m_sourceFolder = m_services.folder.dataFolder();
}

void BackupDialog::chooseTarget()
{
    const QString path = m_services.dialogs ? m_services.dialogs->saveFileName(this) : QString();
    // A cancelled dialog gives back the path chosen before during this opening.
    if (!path.isEmpty())
        m_chosenPath = QDir::toNativeSeparators(path);
    m_targetPath->setText(m_chosenPath);
}

QString BackupDialog::targetFolder(const QString &source, const QString &target)
{
    // With the source "D:/app/data", a target of "E:/backup" is used as it stands, while
    // "E:/backup/" becomes "E:/backup/data".
    if (!endsWithSeparator(target))
        return target;
    QString folder = target;
    // Repeated separators are stripped, but one character is kept so that the root "/" does not
    // turn into an empty path.
    while (folder.size() > 1 && endsWithSeparator(folder))
        folder.chop(1);
    // Counts on a source without a trailing separator, because QFileInfo gives an empty file name
    // for a path that ends in one.
    return QDir(folder).filePath(QFileInfo(source).fileName());
}

void BackupDialog::backUp()
{
    Dialogs *dialogs = m_services.dialogs;
    if (m_targetPath->text().isEmpty()) {
        if (dialogs)
            dialogs->message(this, QStringLiteral("提示信息"), QStringLiteral("请输入文件存放的路径"),
                             Dialogs::Icon::None);
        return;
    }
    const QString source = TextFile::trimSpaces(m_sourceFolder);
    const QString target = TextFile::trimSpaces(m_targetPath->text());

    m_progressBar->setRange(0, kBarSteps);
    m_progressBar->setValue(0);
    m_progressBar->setVisible(true);
    m_browseButton->setEnabled(false);
    m_backupButton->setEnabled(false);
    // The copy runs on a worker (a million-row list is tens of megabytes, each file synced and read
    // back); the row with the bar shows once it takes longer than a moment.
    FolderCopy::Result result;
    BackgroundWork::run(BackgroundWork::Panel{m_busyRow, m_busyCaption, m_progressBar}, QStringLiteral("正在备份…"),
                        [&](BackgroundWork::Progress &progress) {
                            result = FolderCopy::copy(
                                source, targetFolder(source, target),
                                [&progress](qint64 done, qint64 total) { progress.report(done, total); });
                        });
    m_browseButton->setEnabled(true);
    m_backupButton->setEnabled(true);

    if (!result.ok()) {
        m_progressBar->setVisible(false);
        QString text = QStringLiteral("备份没有完成！\n备份路径“%1”\n").arg(m_targetPath->text());
        if (result.failed > 1)
            text += QStringLiteral("共有%1处未能复制，第一处：").arg(result.failed);
        text += result.firstFailure;
        if (!text.endsWith(QStringLiteral("。")))
            text += QStringLiteral("。");
        if (dialogs)
            dialogs->message(this, QStringLiteral("系统提示"), text, Dialogs::Icon::Warning);
        return;
    }
    // As the copy ends: the bar alone, full, while the message is up.
    m_busyCaption->clear();
    m_busyRow->setVisible(true);
    m_progressBar->setRange(0, kBarSteps);
    m_progressBar->setValue(kBarSteps);
    if (dialogs)
        dialogs->message(this, QStringLiteral("系统提示"), QStringLiteral("文件复制成功完成!"), Dialogs::Icon::None);
    m_progressBar->setVisible(false);
    m_busyRow->setVisible(false);
    accept();
}
