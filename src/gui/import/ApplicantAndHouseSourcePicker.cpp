#include "ApplicantAndHouseSourcePicker.h"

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

namespace {
constexpr int kFrameWidth = 10230;
constexpr int kFrameHeight = 1860;
} // namespace

ApplicantAndHouseSourcePicker::ApplicantAndHouseSourcePicker(ImportLists &lists, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_lists(lists), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("Frmsjdr"));
    setWindowTitle(QStringLiteral("Taluvo摇号系统-----Taluvosoft开发"));
    setModal(true);
    // Taller than the two frames alone: the encoding and the first rows are shown under them.
    setFixedSize(Twips::toPixels(10470), Twips::toPixels(6825));

    const QString designTitles[] = {QStringLiteral("导入一居室名单"), QStringLiteral("导入二居室房源")};
    const int frameTops[] = {105, 2085};
    for (int part = 0; part < 2; ++part) {
        QFrame *sourceFrame = frame(this, indexedName(QStringLiteral("Frame1"), part), lightBlue(),
                                    twipsRect(120, frameTops[part], kFrameWidth, kFrameHeight));
        m_title[part] = label(sourceFrame, indexedName(QStringLiteral("Label1"), part), designTitles[part],
                              twipsRect(0, 120, kFrameWidth, 420), Qt::AlignCenter);
        m_title[part]->setFont(serif(15, true));
        colour(m_title[part], red());
        QLabel *caption = label(sourceFrame, indexedName(QStringLiteral("Label2"), part), QStringLiteral("数据地址："),
                                twipsRect(240, 720, 1200, 330));
        caption->setFont(serif(10.5));
        m_pathBox[part] = ImportWidgets::pathBox(sourceFrame, indexedName(QStringLiteral("Text1"), part),
                                                 twipsRect(1440, 675, 6960, 390));
        const int browse = part * 2;
        const int confirm = part * 2 + 1;
        m_buttons[browse] = ImportWidgets::button(sourceFrame, indexedName(QStringLiteral("Command1"), browse),
                                                  QStringLiteral("浏 览"), twipsRect(8580, 645, 1335, 450));
        m_buttons[confirm] =
            ImportWidgets::button(sourceFrame, indexedName(QStringLiteral("Command1"), confirm),
                                  QStringLiteral("确 定"), twipsRect(kFrameWidth / 2 - 667, 1260, 1335, 450));
    }
    for (int i = 0; i < 4; ++i) {
        m_buttons[i]->setAutoDefault(false);
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] { pressButton(i); });
    }
    // Applicants first: only their "浏 览" is open at the start.
    m_buttons[1]->setEnabled(false);
    m_buttons[2]->setEnabled(false);
    m_buttons[3]->setEnabled(false);

    m_preview = new SourcePreview(this);
    m_preview->setGeometry(twipsRect(120, 4020, kFrameWidth, 2700));
    connect(m_pathBox[0], &QLineEdit::textChanged, m_preview,
            [this](const QString &path) { m_preview->showFile(path, SourcePreview::Kind::Applicants); });
    connect(m_pathBox[1], &QLineEdit::textChanged, m_preview,
            [this](const QString &path) { m_preview->showFile(path, SourcePreview::Kind::Houses); });

    const QString group = m_lists.groupName();
    m_title[0]->setText(QStringLiteral("导入") + group + QStringLiteral("摇号人员名单"));
    m_title[1]->setText(QStringLiteral("导入") + group + QStringLiteral("摇号房源编号"));
    setAcceptDrops(true);
}

// The drop goes to the step the picker is at: the house file once the applicants are in, as "浏 览"
// would; a drop while neither box may be chosen is refused.
void ApplicantAndHouseSourcePicker::dragEnterEvent(QDragEnterEvent *event)
{
    if ((m_buttons[0]->isEnabled() || m_buttons[2]->isEnabled()) && !droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void ApplicantAndHouseSourcePicker::dropEvent(QDropEvent *event)
{
    const QString path = droppedFile(event->mimeData());
    const int box = m_buttons[2]->isEnabled() ? 1 : m_buttons[0]->isEnabled() ? 0 : -1;
    if (path.isEmpty() || box < 0)
        return;
    event->acceptProposedAction();
    m_pathBox[box]->setText(path);
    m_buttons[box * 2 + 1]->setEnabled(true);
}

void ApplicantAndHouseSourcePicker::browse(int box)
{
    const QString path = m_dialogs.openFileName(this);
    // A cancelled dialog leaves the box and the buttons as they were.
    if (path.isEmpty())
        return;
    m_pathBox[box]->setText(path);
    m_buttons[box * 2 + 1]->setEnabled(true);
}

void ApplicantAndHouseSourcePicker::pressButton(int index)
{
    switch (index) {
    case 0:
        browse(0);
        break;
    case 1: {
        m_buttons[1]->setEnabled(false);
        const QString path = m_pathBox[0]->text();
        if (path.isEmpty())
            return;
        if (!PickerRead::applicants(m_lists, m_dialogs, this, path, m_preview->choiceFor(path)))
            return; // refused: the operator browses again
        emit applicantsAppended();
        m_buttons[2]->setEnabled(true);
        break;
    }
    case 2:
        browse(1);
        break;
    case 3: {
        m_buttons[3]->setEnabled(false);
        const QString path = m_pathBox[1]->text();
        if (path.isEmpty())
            return;
        if (!PickerRead::houses(m_lists, m_dialogs, this, path, m_preview->choiceFor(path)))
            return; // refused: the operator browses again
        emit housesAppended();
        accept();
        break;
    }
    default:
        break;
    }
}
