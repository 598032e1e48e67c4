#pragma once

#include "AppServices.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>

class IntervalTimer;
class MenuCommands;
class QAction;
class QLabel;
class QMenu;

// The main window: a full-screen rotating picture show with a scrolling
// support line, and the pop-up menu from which every command starts.
// System name: Frmqd (its objectName).
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(const AppServices &services, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The load step; false (with *error set) when the settings cannot be read.
    bool load(QString *error);

    // Tick handlers of Timer1 (picture rotation) and Timer2 (support line).
    void showNextPicture();
    void scrollSupportLine();
    // Ends the picture show until the program ends.
    void stopPictureShow();

    // Menu captions from the group names, and visibility from the group type.
    void applyGroupCaptions();
    void applyGroupVisibility(int groupType);

    QMenu *popupMenu() const { return m_menu; }
    QAction *menuItem(const QString &name) const { return m_items.value(name); }
    QLabel *supportLine() const { return m_supportLine; }
    IntervalTimer *pictureTimer() const { return m_pictureTimer; }
    IntervalTimer *supportLineTimer() const { return m_supportLineTimer; }
    int pictureCount() const { return m_pictureCount; }
    int pictureNumber() const { return m_pictureNumber; }
    QString shownPicture() const { return m_shownPicture; }
    // Where the picture is drawn: scaled to the window, its aspect kept, centred.
    QRect backgroundRect() const;
    const AppServices &services() const { return m_services; }
    MenuCommands *commands() const { return m_commands; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // The menu from the keyboard too: the Menu key and Shift+F10.
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void buildMenu();
    // Opens the pop-up menu at global; from the keyboard its first item is made current.
    void openMenu(const QPoint &global, bool fromKeyboard);
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption);
    // Shows the picture; false (picture kept) when the file is missing or unreadable.
    bool showPicture(int number);
    int countPictures() const;
    void placeSupportLine();

    AppServices m_services;
    MenuCommands *m_commands = nullptr;
    QMenu *m_menu = nullptr;
    QHash<QString, QAction *> m_items;
    QLabel *m_supportLine = nullptr;             // Label1
    IntervalTimer *m_pictureTimer = nullptr;     // Timer1
    IntervalTimer *m_supportLineTimer = nullptr; // Timer2
    QPixmap m_background;
    QPixmap m_scaledBackground; // m_background at backgroundRect()'s size, made when first painted
    QString m_shownPicture;
    int m_pictureCount = 0;
    int m_pictureNumber = 0;
    int m_supportLineLeftTwips = 14790;
};
