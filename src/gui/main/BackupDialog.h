#pragma once

#include "AppServices.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The backup dialog: copies the data folder (draw data and winners lists) to a
// place the operator chooses.
// System name: frmbfsjk (its objectName).
class BackupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BackupDialog(const AppServices &services, QWidget *parent = nullptr);

    // The load step: the source is the application's data folder.
    void load();

    // "浏览": choose the target with the save-file dialog.
    void chooseTarget();
    // "备份": copy the data folder to the target.
    void backUp();

    QString sourceFolder() const { return m_sourceFolder; }

    // The folder that receives the contents of source: the target itself, or,
    // for a target ending in a separator, the source's own name inside it.
    static QString targetFolder(const QString &source, const QString &target);

private:
    QLabel *m_targetCaption = nullptr;     // Label1
    QLineEdit *m_targetPath = nullptr;     // Text1
    QPushButton *m_browseButton = nullptr; // Command1
    QPushButton *m_backupButton = nullptr; // Command2
    QProgressBar *m_progressBar = nullptr; // PBar1
    QWidget *m_busyRow = nullptr;          // what the copy is doing, over PBar1, while it runs
    QLabel *m_busyCaption = nullptr;

    AppServices m_services;
    QString m_sourceFolder;
    QString m_chosenPath; // the last path the save-file dialog returned during this opening
};
