#include "ImportScreen.h"

#include "Dialogs.h"
#include "Globals.h"
#include "ImportListModel.h"
#include "ImportRecord.h"
#include "ImportWidgets.h"
#include "ListCheck.h"
#include "ListFingerprint.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>

#include <limits>

using namespace ImportWidgets;

namespace {

constexpr int kListWidth = 5655;
constexpr int kListHeight = 6510;
constexpr int kButtonWidth = 1695;
constexpr int kButtonHeight = 450;
constexpr int kButtonGap = 285;

QString groupOfMenuChoice()
{
    return globals().groupName(globals().MenuChoice);
}

int progressValue(qsizetype value)
{
    return static_cast<int>(std::min<qsizetype>(value, std::numeric_limits<int>::max()));
}

} // namespace

ImportScreen::ImportScreen(const AppServices &services, ImportLists::Form form, QWidget *parent)
    : QDialog(parent), m_services(services), m_lists(DrawDataFiles(services.folder), groupOfMenuChoice(), form)
{
    Q_ASSERT(m_services.dialogs);
    setWindowTitle(QStringLiteral("Taluvosoft"));
    setModal(true);
    m_applicantModel = new ImportListModel(m_lists, ImportListModel::Kind::Applicants, this);
}

ImportScreen::~ImportScreen() = default;

QString ImportScreen::appendQuestion(const QString &groupName)
{
    return QStringLiteral("数据库中已有") + groupName + QStringLiteral("组摇号数据，是否要追加新的数据？");
}

QString ImportScreen::successMessage()
{
    return QStringLiteral("数据导入成功！");
}

void ImportScreen::buildApplicantSide(int left, int top)
{
    m_label1 = label(this, QStringLiteral("Label1"), QStringLiteral("导入摇号人员名单"),
                     twipsRect(left, top, kListWidth, 435), Qt::AlignCenter);
    m_label1->setFont(serif(18, true));
    colour(m_label1, red());
    m_label2 = label(this, QStringLiteral("Label2"), QStringLiteral("共0名"),
                     twipsRect(left, top + 480, kListWidth, 360), Qt::AlignCenter);
    m_label2->setFont(serif(14.25));
    colour(m_label2, magenta());
    m_list1 =
        listView(this, QStringLiteral("List1"), m_applicantModel, twipsRect(left, top + 900, kListWidth, kListHeight));
}

void ImportScreen::buildButtons(int left, int top)
{
    const QString captions[] = {QStringLiteral("导入数据"), QStringLiteral("打乱顺序"), QStringLiteral("输入数据库")};
    for (int i = 0; i < 3; ++i) {
        m_command1[i] = button(this, indexedName(QStringLiteral("Command1"), i), captions[i],
                               twipsRect(left + i * (kButtonWidth + kButtonGap), top, kButtonWidth, kButtonHeight));
        m_command1[i]->setAutoDefault(false);
        connect(m_command1[i], &QPushButton::clicked, this, [this, i] { Command1Click(i); });
    }
}

void ImportScreen::buildProgressPanel(int left, int top, int width)
{
    m_frame2 = frame(this, QStringLiteral("Frame2"), lightBlue(), twipsRect(left, top, width, 1215));
    m_label6 = label(m_frame2, QStringLiteral("Label6"), QStringLiteral("正在进行数据导入。。。"),
                     twipsRect(240, 150, width - 480, 390), Qt::AlignCenter);
    m_label6->setFont(serif(12));
    m_progressBar1 = new QProgressBar(m_frame2);
    m_progressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar1->setGeometry(twipsRect(240, 660, width - 480, 375));
    m_progressBar1->setTextVisible(false);
    m_progressBar1->setRange(0, 0);
    m_progressBar1->setValue(0);
    m_frame2->hide();
}

void ImportScreen::setTitles()
{
    m_label1->setText(QStringLiteral("导入") + m_lists.groupName() + QStringLiteral("摇号人员名单"));
}

void ImportScreen::showLists()
{
    m_applicantModel->refresh();
    m_label2->setText(m_lists.applicantCountText());
}

void ImportScreen::load()
{
    setTitles();
    const ImportLists::ReadBack readBack = m_lists.readBack();
    showLists();
    if (!readBack.error.isEmpty()) {
        // Storing now would replace data that could not be read: keep it as it is.
        dialogs().error(this, readBack.error + QStringLiteral("\n该组已有的数据无法读出，不能在此追加数据。"));
        setButtonsVisible(false);
        return;
    }
    if (readBack.found)
        setButtonsVisible(dialogs().ask(this, appendQuestion(m_lists.groupName())));
}

void ImportScreen::setButtonsVisible(bool visible)
{
    for (QPushButton *button : m_command1)
        button->setVisible(visible);
}

RandomSource &ImportScreen::random()
{
    return m_services.random ? *m_services.random : m_systemRandom;
}

void ImportScreen::Command1Click(int index)
{
    if (m_storing)
        return;
    switch (index) {
    case 0:
        openPicker();
        break;
    case 1:
        shuffleLists();
        break;
    case 2:
        storeLists();
        break;
    default:
        break;
    }
}

void ImportScreen::shuffleLists()
{
    m_lists.shuffle(random());
    showLists();
}

void ImportScreen::storeLists()
{
    if (!m_lists.canStore()) {
        dialogs().inform(this, ImportLists::emptyStoreMessage());
        return;
    }
    if (!listsPassCheck())
        return;
    m_storing = true;
    m_progressBar1->setRange(0, progressValue(m_lists.storeTotal()));
    m_progressBar1->setValue(0);
    m_frame2->show();
    m_frame2->raise();
    // Only painting and timers run while storing: no click may reach the screen half way.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    QString error;
    const bool stored = m_lists.store(&error, [this](qsizetype done, qsizetype) {
        m_progressBar1->setValue(progressValue(done));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });

    m_frame2->hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_storing = false;
    if (!stored) {
        dialogs().error(this, error);
        return;
    }
    dialogs().inform(this, successMessage());
    showFingerprints();
    accept();
}

// The notary notes the fingerprints of the lists as stored, to compare them with
// the ones the draw screen shows and the sheets print.
void ImportScreen::showFingerprints()
{
    QStringList files{m_lists.applicantListPath()};
    QList<qsizetype> counts{m_lists.applicantCount()};
    if (m_lists.form() == ImportLists::Form::ApplicantsAndHouses) {
        files.append(m_lists.houseListPath());
        counts.append(m_lists.houseCount());
    }
    QString error;
    const QStringList fingerprints =
        ImportRecord::recordStore(m_services.folder, m_lists.groupName(), files, counts, &error);
    if (fingerprints.isEmpty()) {
        dialogs().error(this, error + QStringLiteral("\n名单已保存，但导入记录没有写入。"));
        return;
    }
    QString text = QStringLiteral("请公证人员记录名单指纹：");
    text += QStringLiteral("\n申购名单  ") + ListFingerprint::shortForm(fingerprints.at(0));
    if (fingerprints.size() > 1)
        text += QStringLiteral("\n房源编号  ") + ListFingerprint::shortForm(fingerprints.at(1));
    dialogs().inform(this, text);
}

bool ImportScreen::listsPassCheck()
{
    const Globals &g = globals();
    QString unreadable;
    const QList<ListCheck::OtherList> others = ListCheck::otherGroupLists(
        m_lists.files(), {g.GroupName1, g.GroupName2, g.GroupName3}, m_lists.groupName(), &unreadable);
    if (!unreadable.isEmpty())
        dialogs().error(this, QStringLiteral("其他组的已存名单无法读取，未与之比对：\n") + unreadable);
    const bool houses = m_lists.form() == ImportLists::Form::ApplicantsAndHouses;
    // A large list takes a moment to check: show that the program is busy.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const ListCheck::Report report = ListCheck::check(
        m_lists.applicantLines().toStringList(), houses ? m_lists.houseLines().toStringList() : QStringList(), others);
    QApplication::restoreOverrideCursor();
    return report.clean() || dialogs().confirmListCheck(this, m_lists.groupName(), report);
}

void ImportScreen::reject()
{
    if (m_storing)
        return;
    QDialog::reject();
}

void ImportScreen::closeEvent(QCloseEvent *event)
{
    if (m_storing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ImportScreen::keyPressEvent(QKeyEvent *event)
{
    // Like the other forms of the program, the screen closes only by its
    // close box, so a stray Escape cannot throw away imported rows.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
