#include "MainWindow.h"

#include "Dialogs.h"
#include "Globals.h"
#include "IntervalTimer.h"
#include "MenuCommands.h"
#include "SettingsFile.h"
#include "Twips.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {
// The support line stands this far above the window's bottom edge, whatever the
// screen (its design top, 11055 twips, put it partly below a 768-pixel screen).
constexpr int kSupportLineBottomMarginTwips = 90;
constexpr int kRotationInterval = 15000;
constexpr int kScrollInterval = 20;
// The label's position is kept in twips and turned into pixels when it is placed, so the rounding
// of one step is not carried into the next.
constexpr int kScrollStepTwips = 20;
} // namespace

MainWindow::MainWindow(const AppServices &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("Frmqd"));
    setWindowTitle(QStringLiteral("公开摇号"));
    setAutoFillBackground(false);
    // Takes the keys, so the menu can be opened without a mouse.
    setFocusPolicy(Qt::StrongFocus);

    m_commands = new MenuCommands(m_services, this);
    connect(m_commands, &MenuCommands::pictureShowEndRequested, this, &MainWindow::stopPictureShow);
    connect(m_commands, &MenuCommands::groupTypeApplied, this, &MainWindow::applyGroupVisibility);
    connect(m_commands, &MenuCommands::groupNamesApplied, this, &MainWindow::applyGroupCaptions);

    m_supportLine = new QLabel(this);
    m_supportLine->setObjectName(QStringLiteral("Label1"));
    m_supportLine->setFont(Twips::font(Twips::serifFamily(), 21.75, true));
    QPalette palette = m_supportLine->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    m_supportLine->setPalette(palette);
    // The support line keeps right clicks for itself: no menu over it.
    m_supportLine->setAttribute(Qt::WA_NoMousePropagation);

    m_pictureTimer = new IntervalTimer(this, kRotationInterval);
    m_pictureTimer->setObjectName(QStringLiteral("Timer1"));
    m_supportLineTimer = new IntervalTimer(this, 0);
    m_supportLineTimer->setObjectName(QStringLiteral("Timer2"));
    connect(m_pictureTimer, &IntervalTimer::ticked, this, &MainWindow::showNextPicture);
    connect(m_supportLineTimer, &IntervalTimer::ticked, this, &MainWindow::scrollSupportLine);

    buildMenu();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenu()
{
    m_menu = new QMenu(QStringLiteral("文件"), this);
    m_menu->setObjectName(QStringLiteral("WJ"));
    QFont menuFont = m_menu->font();
    menuFont.setPixelSize(18);
    m_menu->setFont(menuFont);

    connect(addItem(m_menu, QStringLiteral("CSSZ"), QStringLiteral("参数设置")), &QAction::triggered, m_commands,
            &MenuCommands::openSettings);
    connect(addItem(m_menu, QStringLiteral("QKSJK"), QStringLiteral("清空数据库")), &QAction::triggered, m_commands,
            &MenuCommands::clearDatabase);
    addItem(m_menu, QStringLiteral("A"), QStringLiteral("-"));

    QMenu *import = m_menu->addMenu(QStringLiteral("导入数据"));
    import->setObjectName(QStringLiteral("DRSJ"));
    import->setFont(menuFont);
    import->menuAction()->setObjectName(QStringLiteral("DRSJ"));
    m_items.insert(QStringLiteral("DRSJ"), import->menuAction());
    const QString importItems[] = {QStringLiteral("SJSYHSJ"), QStringLiteral("EJSYHSJ"), QStringLiteral("YJSYHSJ")};
    const QString importCaptions[] = {QStringLiteral("三居室摇号数据"), QStringLiteral("二居室摇号数据"),
                                      QStringLiteral("一居室摇号数据")};
    for (int group = 1; group <= 3; ++group) {
        QAction *item = addItem(import, importItems[group - 1], importCaptions[group - 1]);
        connect(item, &QAction::triggered, m_commands, [this, group] { m_commands->importGroup(group); });
    }

    addItem(m_menu, QStringLiteral("B"), QStringLiteral("-"));
    const QString drawItems[] = {QStringLiteral("SJSYH"), QStringLiteral("EJSYH"), QStringLiteral("YJSYH")};
    const QString drawCaptions[] = {QStringLiteral("三居室摇号"), QStringLiteral("二居室摇号"),
                                    QStringLiteral("一居室摇号")};
    for (int group = 1; group <= 3; ++group) {
        QAction *item = addItem(m_menu, drawItems[group - 1], drawCaptions[group - 1]);
        connect(item, &QAction::triggered, m_commands, [this, group] { m_commands->drawGroup(group, false); });
    }
    addItem(m_menu, QStringLiteral("C"), QStringLiteral("-"));
    const QString alternateItems[] = {QStringLiteral("SJSHBYH"), QStringLiteral("EJSHBYH"), QStringLiteral("YJSHBYH")};
    const QString alternateCaptions[] = {QStringLiteral("三居室候补摇号"), QStringLiteral("二居室候补摇号"),
                                         QStringLiteral("一居室候补摇号")};
    for (int group = 1; group <= 3; ++group) {
        QAction *item = addItem(m_menu, alternateItems[group - 1], alternateCaptions[group - 1]);
        connect(item, &QAction::triggered, m_commands, [this, group] { m_commands->drawGroup(group, true); });
    }
    addItem(m_menu, QStringLiteral("D"), QStringLiteral("-"));
    connect(addItem(m_menu, QStringLiteral("DCSJK"), QStringLiteral("导出数据库")), &QAction::triggered, m_commands,
            &MenuCommands::backupDatabase);
    connect(addItem(m_menu, QStringLiteral("DCZQJG"), QStringLiteral("导出中签结果")), &QAction::triggered, m_commands,
            &MenuCommands::exportResults);
    connect(addItem(m_menu, QStringLiteral("DCGSWY"), QStringLiteral("导出公示网页")), &QAction::triggered, m_commands,
            &MenuCommands::exportPublicPage);
    addItem(m_menu, QStringLiteral("E"), QStringLiteral("-"));
    connect(addItem(m_menu, QStringLiteral("TC"), QStringLiteral("退出系统")), &QAction::triggered, m_commands,
            &MenuCommands::exitSystem);
}

QAction *MainWindow::addItem(QMenu *menu, const QString &name, const QString &caption)
{
    // A caption of "-" makes a separator, which still gets a name and an entry in m_items.
    QAction *item = caption == QStringLiteral("-") ? menu->addSeparator() : menu->addAction(caption);
    item->setObjectName(name);
    // applyGroupCaptions and applyGroupVisibility use what they look up here without a null check,
    // so each name they build has to be registered under exactly that spelling.
    m_items.insert(name, item);
    return item;
}

bool MainWindow::load(QString *error)
{
    QStringList missing;
    if (!QFileInfo(m_services.folder.pictureFolder()).isDir())
        missing.append(
            QStringLiteral("图片文件夹“%1”").arg(QDir::toNativeSeparators(m_services.folder.pictureFolder())));
    else if (!showPicture(1))
        missing.append(QStringLiteral("背景图片“%1”").arg(QDir::toNativeSeparators(m_services.folder.picturePath(1))));
    m_pictureCount = countPictures();

    if (!SettingsFile::readStartup(m_services.folder.settingsFile(), globals(), error))
        return false;

    m_supportLine->setText(QStringLiteral("技术支持：Taluvosoft") + QStringLiteral("   ") + globals().ScrollText);
    m_supportLine->adjustSize();
    placeSupportLine();
    applyGroupCaptions();
    applyGroupVisibility(globals().GroupType);

    // A missing picture must not stop a public draw: say so and go on with a plain background.
    if (!missing.isEmpty() && m_services.dialogs)
        m_services.dialogs->error(
            this, QStringLiteral("找不到%1，程序将以纯色背景运行。").arg(missing.join(QStringLiteral("、"))));
    return true;
}

void MainWindow::applyGroupCaptions()
{
    const Globals &g = globals();
    const QString names[] = {g.GroupName1, g.GroupName2, g.GroupName3};
    const QString prefixes[] = {QStringLiteral("SJ"), QStringLiteral("EJ"), QStringLiteral("YJ")};
    // Names are built as prefix plus suffix: "SJ" + "SYH" is "SJSYH", the draw item of group 1.
    // The prefixes have to stay in the same order as the group names.
    for (int i = 0; i < 3; ++i)
        m_items.value(prefixes[i] + QStringLiteral("SYH"))->setText(names[i] + QStringLiteral("摇号"));
    for (int i = 0; i < 3; ++i)
        m_items.value(prefixes[i] + QStringLiteral("SHBYH"))->setText(names[i] + QStringLiteral("候补摇号"));
    for (int i = 0; i < 3; ++i)
        m_items.value(prefixes[i] + QStringLiteral("SYHSJ"))
            ->setText(QStringLiteral("导入") + names[i] + QStringLiteral("摇号数据"));
}

void MainWindow::applyGroupVisibility(int groupType)
{
    if (groupType < 0 || groupType > 2)
        return; // keeps the visibility the items have
    const QString prefixes[] = {QStringLiteral("SJ"), QStringLiteral("EJ"), QStringLiteral("YJ")};
    for (int group = 0; group < 3; ++group) {
        // groupType is the zero-based index of the last group shown: 0 shows the first group
        // alone, 1 the first two and 2 all three. The import, draw and alternate items of a group
        // change together.
        const bool shown = group <= groupType;
        for (const QString &suffix : {QStringLiteral("SYHSJ"), QStringLiteral("SYH"), QStringLiteral("SHBYH")})
            m_items.value(prefixes[group] + suffix)->setVisible(shown);
    }
}

int MainWindow::countPictures() const
{
    const QDir folder(m_services.folder.pictureFolder());
    int count = 0;
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &file : files) {
        // Lower-casing the last four characters lets "1.JPG" count as well. The result is a number
        // of files, not the highest picture number.
        if (file.right(4).toLower() == QStringLiteral(".jpg"))
            ++count;
    }
    return count;
}

bool MainWindow::showPicture(int number)
{
    const QString path = m_services.folder.picturePath(number);
    QPixmap picture;
    // The members change only after a successful load, so on failure the picture on show stays.
    if (!QFileInfo(path).isFile() || !picture.load(path))
        return false;
    m_background = picture;
    // paintEvent compares sizes only. Without this reset, a new picture that scales to the same
    // size would be drawn from the old copy.
    m_scaledBackground = QPixmap();
    m_shownPicture = path;
    update();
    return true;
}

void MainWindow::showNextPicture()
{
    ++m_pictureNumber;
    if (m_pictureNumber > m_pictureCount)
        m_pictureNumber = 1;
    if (m_pictureNumber > 1 && m_pictureNumber < m_pictureCount) {
        m_supportLine->setVisible(true);
        m_supportLineTimer->setInterval(kScrollInterval);
    } else {
        m_supportLine->setVisible(false);
        m_supportLineTimer->setInterval(0);
    }
    // A gap in the numbering keeps the picture on show.
    showPicture(m_pictureNumber);
}

void MainWindow::scrollSupportLine()
{
    const int windowTwips = Twips::fromPixels(width());
    if (m_supportLineLeftTwips < windowTwips + 110)
        m_supportLineLeftTwips -= kScrollStepTwips;
    if (m_supportLineLeftTwips < -Twips::fromPixels(m_supportLine->width()))
        m_supportLineLeftTwips = windowTwips + 100;
    placeSupportLine();
}

void MainWindow::placeSupportLine()
{
    const int top = height() - m_supportLine->height() - Twips::toPixels(kSupportLineBottomMarginTwips);
    m_supportLine->move(Twips::toPixels(m_supportLineLeftTwips), std::max(0, top));
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_scaledBackground = QPixmap();
    placeSupportLine();
}

QRect MainWindow::backgroundRect() const
{
    if (m_background.isNull())
        return QRect();
    // The largest size that fits with the picture's proportions, centred. A 1600x1200 picture in a
    // 1920x1080 window becomes 1440x1080 and starts at x = 240.
    const QSize size = m_background.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void MainWindow::stopPictureShow()
{
    m_pictureTimer->setInterval(0);
    m_supportLineTimer->setInterval(0);
    m_pictureTimer->setEnabled(false);
    m_supportLineTimer->setEnabled(false);
    m_supportLine->setVisible(false);
    QApplication::processEvents();
    showPicture(1);
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Covers the whole window, which gives the plain background without a picture and the bars
    // beside one of other proportions.
    painter.fillRect(rect(), QColor(12, 28, 70));
    if (m_background.isNull())
        return;
    const QRect target = backgroundRect();
    // Smooth scaling is slow, so the result is kept until the target size changes or the copy is
    // reset. The proportions can be ignored because backgroundRect has already kept them.
    if (m_scaledBackground.size() != target.size())
        m_scaledBackground = m_background.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawPixmap(target.topLeft(), m_scaledBackground);
}

void MainWindow::openMenu(const QPoint &global, bool fromKeyboard)
{
    // Some platforms send both a key press and a context-menu event for the Menu key.
    if (m_menu->isVisible())
        return;
    m_menu->popup(global);
    if (!fromKeyboard)
        return;
    // Opened from the keyboard, the menu starts on its first usable item, so the arrow keys and
    // Enter work at once. Hidden items are skipped because applyGroupVisibility may have hidden
    // some.
    const QList<QAction *> actions = m_menu->actions();
    for (QAction *action : actions) {
        if (action->isVisible() && !action->isSeparator() && action->isEnabled()) {
            m_menu->setActiveAction(action);
            break;
        }
    }
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        openMenu(event->globalPosition().toPoint(), false);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    const bool menuKey = event->key() == Qt::Key_Menu;
    // Shift has to be the only modifier; other combinations with F10 go on to the base class.
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (menuKey || shiftF10) {
        // A key press has no pointer position, so the menu opens a quarter of the way into the
        // window.
        openMenu(mapToGlobal(QPoint(width() / 4, height() / 4)), true);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::contextMenuEvent(QContextMenuEvent *event)
{
    // The right button is served on its press; this is the keyboard's request.
    if (event->reason() != QContextMenuEvent::Mouse)
        openMenu(mapToGlobal(QPoint(width() / 4, height() / 4)), true);
    // Accepted for the mouse as well, so the request does not travel on to a parent widget.
    event->accept();
}
