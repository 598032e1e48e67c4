#include "ApplicantSourcePicker.h"

#include "Dialogs.h"
#include "ImportLists.h"
#include "ImportWidgets.h"
#include "PickerRead.h"
#include "SourcePreview.h"
#include "Twips.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace ImportWidgets;

ApplicantSourcePicker::ApplicantSourcePicker(ImportLists &lists, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_lists(lists), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmsjl"));
    setWindowTitle(QStringLiteral("Taluvosoft 开发"));
    setModal(true);
    // Taller than the frame alone: the encoding and the first rows are shown under it.
    setFixedSize(Twips::toPixels(8535), Twips::toPixels(4860));

    QFrame *sourceFrame = frame(this, QStringLiteral("Frame1"), lightBlue(), twipsRect(105, 60, 8325, 1965));
    m_title = label(sourceFrame, indexedName(QStringLiteral("Label1"), 0), QStringLiteral("导入一居室名单"),
                    twipsRect(0, 120, 8325, 420), Qt::AlignCenter);
    m_title->setFont(serif(15, true));
    colour(m_title, red());
    QLabel *caption = label(sourceFrame, indexedName(QStringLiteral("Label2"), 0), QStringLiteral("数据地址："),
                            twipsRect(240, 720, 1200, 330));
    caption->setFont(serif(10.5));
    m_pathBox =
        ImportWidgets::pathBox(sourceFrame, indexedName(QStringLiteral("Text1"), 0), twipsRect(1440, 675, 5280, 390));
    m_buttons[0] = ImportWidgets::button(sourceFrame, indexedName(QStringLiteral("Command1"), 0),
                                         QStringLiteral("浏 览"), twipsRect(6840, 645, 1335, 450));
    m_buttons[1] = ImportWidgets::button(sourceFrame, indexedName(QStringLiteral("Command1"), 1),
                                         QStringLiteral("确 定"), twipsRect(8325 / 2 - 667, 1320, 1335, 450));
    m_buttons[1]->setEnabled(false);
    for (int i = 0; i < 2; ++i) {
        m_buttons[i]->setAutoDefault(false);
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] { pressButton(i); });
    }

    m_preview = new SourcePreview(this);
    m_preview->setGeometry(twipsRect(105, 2100, 8325, 2700));
    connect(m_pathBox, &QLineEdit::textChanged, m_preview,
            [this](const QString &path) { m_preview->showFile(path, SourcePreview::Kind::Applicants); });

    m_title->setText(QStringLiteral("导入") + m_lists.groupName() + QStringLiteral("数据"));
    setAcceptDrops(true);
}

void ApplicantSourcePicker::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void ApplicantSourcePicker::dropEvent(QDropEvent *event)
{
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    m_pathBox->setText(path);
    m_buttons[1]->setEnabled(true);
}

void ApplicantSourcePicker::pressButton(int index)
{
    if (index == 0) {
        const QString path = m_dialogs.openFileName(this);
        // A cancelled dialog leaves the box and the buttons as they were.
        if (path.isEmpty())
            return;
        m_pathBox->setText(path);
        m_buttons[1]->setEnabled(true);
        return;
    }
    const QString path = m_pathBox->text();
    if (path.isEmpty())
        return;
    if (!PickerRead::applicants(m_lists, m_dialogs, this, path, m_preview->choiceFor(path)))
        return; // refused: the operator may choose another file
    emit applicantsAppended();
    accept();
}
