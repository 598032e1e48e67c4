#include "ImportScreen.h"

#include "BackgroundWork.h"
#include "Dialogs.h"
#include "Globals.h"
#include "ImportListModel.h"
#include "ImportRecord.h"
#include "ImportWidgets.h"
#include "ListCheck.h"
#include "ListCopyQueue.h"
#include "ListFingerprint.h"
#include "LongListView.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <optional>

using namespace ImportWidgets;

namespace {

// Sizes in twips: the list is 377 by 434 pixels.
constexpr int kListWidth = 5655;
constexpr int kListHeight = 6510;
// Three buttons and two gaps take 3 * 1695 + 2 * 285 = 5655 twips, exactly kListWidth, so the row
// of buttons ends flush with the list. Change one of these and the others have to follow.
constexpr int kButtonWidth = 1695;
constexpr int kButtonHeight = 450;
constexpr int kButtonGap = 285;

// Read while the screen is constructed, so MenuChoice must be set before that.
QString groupOfMenuChoice()
{
    return globals().groupName(globals().MenuChoice);
}

} // namespace

// The model is made here, ahead of the layout, because buildApplicantSide hands it to the list
// view. It holds a reference to m_lists, so later steps replace the contents of that member and
// the model needs no new connection to it.
ImportScreen::ImportScreen(const AppServices &services, ImportLists::Form form, QWidget *parent)
    : QDialog(parent), m_services(services), m_lists(DrawDataFiles(services.folder), groupOfMenuChoice(), form)
{
    Q_ASSERT(m_services.dialogs);
    setWindowTitle(QStringLiteral("Taluvosoft"));
    setModal(true);
    m_applicantModel = new ImportListModel(m_lists, ImportListModel::Kind::Applicants, this);
}

ImportScreen::~ImportScreen()
{
    // A million rows take long to free: that happens on a worker, so the screen closes at once.
    // The views ask nothing more of the lists (the models check every row against the count).
    BackgroundWork::replace(m_lists, ImportLists(m_lists.files(), m_lists.groupName(), m_lists.form()));
}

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
    m_applicantTitle = label(this, QStringLiteral("Label1"), QStringLiteral("导入摇号人员名单"),
                             twipsRect(left, top, kListWidth, 435), Qt::AlignCenter);
    m_applicantTitle->setFont(serif(18, true));
    colour(m_applicantTitle, red());
    m_applicantCount = label(this, QStringLiteral("Label2"), QStringLiteral("共0名"),
                             twipsRect(left, top + 480, kListWidth, 360), Qt::AlignCenter);
    m_applicantCount->setFont(serif(14.25));
    colour(m_applicantCount, magenta());
    m_applicantList =
        listView(this, QStringLiteral("List1"), m_applicantModel, twipsRect(left, top + 900, kListWidth, kListHeight));
}

void ImportScreen::buildButtons(int left, int top)
{
    const QString captions[] = {QStringLiteral("导入数据"), QStringLiteral("打乱顺序"), QStringLiteral("输入数据库")};
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] =
            ImportWidgets::button(this, indexedName(QStringLiteral("Command1"), i), captions[i],
                                  twipsRect(left + i * (kButtonWidth + kButtonGap), top, kButtonWidth, kButtonHeight));
        m_buttons[i]->setAutoDefault(false);
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] { pressButton(i); });
    }
}

void ImportScreen::buildProgressPanel(int left, int top, int width)
{
    m_progressPanel = frame(this, QStringLiteral("Frame2"), lightBlue(), twipsRect(left, top, width, 1215));
    m_progressCaption = label(m_progressPanel, QStringLiteral("Label6"), QStringLiteral("正在进行数据导入。。。"),
                              twipsRect(240, 150, width - 480, 390), Qt::AlignCenter);
    m_progressCaption->setFont(serif(12));
    m_progressBar = new QProgressBar(m_progressPanel);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setGeometry(twipsRect(240, 660, width - 480, 375));
    m_progressBar->setTextVisible(false);
    m_progressBar->setRange(0, 0);
    m_progressBar->setValue(0);
    m_progressPanel->hide();
}

void ImportScreen::setTitles()
{
    m_applicantTitle->setText(QStringLiteral("导入") + m_lists.groupName() + QStringLiteral("摇号人员名单"));
}

void ImportScreen::showLists()
{
    m_applicantModel->refresh();
    m_applicantCount->setText(m_lists.applicantCountText());
}

void ImportScreen::load()
{
    setTitles();
    // Read into separate lists, so a failed read leaves m_lists as it was.
    ImportLists stored(m_lists.files(), m_lists.groupName(), m_lists.form());
    ImportLists::ReadBack readBack;
    runBusy(QStringLiteral("正在读取…"), [&](BackgroundWork::Progress &) { readBack = stored.readBack(); });
    if (readBack.error.isEmpty())
        BackgroundWork::replace(m_lists, std::move(stored));
    showLists();
    if (!readBack.error.isEmpty()) {
        // Storing now would replace data that could not be read: keep it as it is.
        dialogs().error(this, readBack.error + QStringLiteral("\n该组已有的数据无法读出，不能在此追加数据。"));
        // The buttons are this screen's way to import, shuffle and store; without them the lists
        // can only be looked at.
        setButtonsVisible(false);
        return;
    }
    // With nothing found the buttons stay as they are. If the operator declines to add data they
    // are hidden, and the stored lists remain on view.
    if (readBack.found)
        setButtonsVisible(dialogs().ask(this, appendQuestion(m_lists.groupName())));
}

// Before the screen is shown (the read-back) the work is shown over the window it opens from.
void ImportScreen::runBusy(const QString &caption, const BackgroundWork::Task &task)
{
    m_busy = true;
    if (isVisible())
        BackgroundWork::run(BackgroundWork::Panel{m_progressPanel, m_progressCaption, m_progressBar}, caption, task);
    else
        BackgroundWork::run(parentWidget(), caption, task);
    m_busy = false;
}

void ImportScreen::setButtonsVisible(bool visible)
{
    for (QPushButton *button : m_buttons)
        button->setVisible(visible);
}

// A source given in the services takes precedence over the screen's own. shuffleLists calls this
// from inside its task.
RandomSource &ImportScreen::random()
{
    return m_services.random ? *m_services.random : m_systemRandom;
}

void ImportScreen::pressButton(int index)
{
    if (m_busy)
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

// Each step works on lists of its own while the view keeps showing the screen's, which are
// replaced only when the step is over.
void ImportScreen::shuffleLists()
{
    // Empty at first, so that the copy of a long list is made inside the task and does not hold up
    // the screen.
    std::optional<ImportLists> shuffled;
    runBusy(QStringLiteral("正在打乱顺序…"), [&](BackgroundWork::Progress &) {
        shuffled.emplace(m_lists);
        shuffled->shuffle(random());
    });
    BackgroundWork::replace(m_lists, std::move(*shuffled));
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

    // The lists, their copies and the import record's lines are one change: success is said only
    // once all of them are on the disk.
    bool stored = false;
    QString error;
    QStringList fingerprints;
    runBusy(QStringLiteral("正在保存…"), [&](BackgroundWork::Progress &progress) {
        ImportLists storing = m_lists;
        stored = storing.store(
            &error, [&progress](qsizetype done, qsizetype total) { progress.report(done, total); },
            [&](SaveIntent &intent, const QList<StoredListFile> &written, QString *recordError) {
                return ImportRecord::addStore(m_services.folder, intent, storing.groupName(), written, &fingerprints,
                                              recordError);
            });
    });
    if (!stored) {
        dialogs().error(this, error);
        return;
    }
    // The lists' copies become files of their own while the operator reads what follows.
    (void)ListCopyQueue::separateShared(m_services.folder);
    dialogs().inform(this, successMessage());
    showFingerprints(fingerprints);
    accept();
}

// The notary notes the fingerprints of the lists as stored, to compare them with
// the ones the draw screen shows and the sheets print.
void ImportScreen::showFingerprints(const QStringList &fingerprints)
{
    QString text = QStringLiteral("请公证人员记录名单指纹：");
    text += QStringLiteral("\n申购名单  ") + ListFingerprint::shortForm(fingerprints.at(0));
    if (fingerprints.size() > 1)
        text += QStringLiteral("\n房源编号  ") + ListFingerprint::shortForm(fingerprints.at(1));
    dialogs().inform(this, text);
}

bool ImportScreen::listsPassCheck()
{
    const Globals &g = globals();
    const QStringList groupNames{g.GroupName1, g.GroupName2, g.GroupName3};
    const bool houses = m_lists.form() == ImportLists::Form::ApplicantsAndHouses;
    QString unreadable;
    ListCheck::Report report;
    runBusy(QStringLiteral("正在检查名单…"), [&](BackgroundWork::Progress &) {
        const QList<ListCheck::OtherList> others =
            ListCheck::otherGroupLists(m_lists.files(), groupNames, m_lists.groupName(), &unreadable);
        report = ListCheck::check(m_lists.applicantLines(), houses ? m_lists.houseLines() : EncodedLines(), others,
                                  {&m_lists.applicantOrigins(), houses ? &m_lists.houseOrigins() : nullptr});
    });
    if (!unreadable.isEmpty())
        dialogs().error(this, QStringLiteral("其他组的已存名单无法读取，未与之比对：\n") + unreadable);
    const bool passed = report.clean() || dialogs().confirmListCheck(this, m_lists.groupName(), report);
    // A long list of findings takes a while to free.
    BackgroundWork::drop(std::move(report));
    return passed;
}

void ImportScreen::reject()
{
    if (m_busy)
        return;
    QDialog::reject();
}

// A close event counts as accepted unless it is ignored, so returning alone would let the window
// close during a step.
void ImportScreen::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// QDialog answers Escape with reject(), so the key is taken here before it gets that far.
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
