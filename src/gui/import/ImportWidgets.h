#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class LongListView;
class QAbstractItemModel;
class QFrame;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QWidget;

// Builders for the controls of the import screens and pickers, which are laid
// out in twips like the rest of the program's forms.
namespace ImportWidgets {

// The one local file a drag carries, or empty: several files, a folder or a link are not taken.
QString droppedFile(const QMimeData *mime);

// The objectName of control index of an indexed control: "Command1_0".
QString indexedName(const QString &name, int index);

// Twips to pixels, 15 twips to a pixel.
QRect twipsRect(int left, int top, int width, int height);

// The fonts of the forms: 宋体 at the given size, and the fixed font of the lists.
QFont serif(double points, bool bold = false);
QFont listFont();

QColor red();
QColor magenta();
QColor listBlue();  // the lists' background
QColor lightBlue(); // frames

QLabel *label(QWidget *parent, const QString &name, const QString &text, const QRect &rect,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
void colour(QWidget *widget, const QColor &text);
QPushButton *button(QWidget *parent, const QString &name, const QString &caption, const QRect &rect);
QLineEdit *pathBox(QWidget *parent, const QString &name, const QRect &rect);
QFrame *frame(QWidget *parent, const QString &name, const QColor &background, const QRect &rect);
// White rows on blue; only the rows in sight are read and drawn, so a million show at once.
LongListView *listView(QWidget *parent, const QString &name, QAbstractItemModel *model, const QRect &rect);

} // namespace ImportWidgets
