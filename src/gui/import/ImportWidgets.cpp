#include "ImportWidgets.h"

#include "LongListView.h"
#include "Twips.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ImportWidgets {

QString indexedName(const QString &name, int index)
{
    return name + u'_' + QString::number(index);
}

// Each value is converted by itself: 5655 by 435 twips becomes 377 by 29 pixels.
QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width), Twips::toPixels(height));
}

QFont serif(double points, bool bold)
{
    return Twips::font(Twips::serifFamily(), points, bold);
}

QFont listFont()
{
    // The rows are padded to line up in columns: the fixed font keeps them so.
    return Twips::font(Twips::monoFamily(), 12);
}

QColor red()
{
    return QColor(255, 0, 0);
}

QColor magenta()
{
    return QColor(255, 0, 255);
}

QColor listBlue()
{
    return QColor(128, 128, 255);
}

QColor lightBlue()
{
    return QColor(192, 192, 255);
}

QLabel *label(QWidget *parent, const QString &name, const QString &text, const QRect &rect, Qt::Alignment alignment)
{
    auto *result = new QLabel(text, parent);
    result->setObjectName(name);
    result->setGeometry(rect);
    result->setAlignment(alignment);
    return result;
}

// WindowText is the role a QLabel draws its text in; the background is left alone.
void colour(QWidget *widget, const QColor &text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, const QRect &rect)
{
    auto *result = new QPushButton(caption, parent);
    result->setObjectName(name);
    result->setGeometry(rect);
    result->setFont(serif(10.5));
    return result;
}

QString droppedFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return QString();
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return QString();
    const QString path = urls.first().toLocalFile();
    return QFileInfo(path).isFile() ? path : QString();
}

QLineEdit *pathBox(QWidget *parent, const QString &name, const QRect &rect)
{
    auto *result = new QLineEdit(parent);
    result->setObjectName(name);
    // A file dropped on the box goes to the picker, which takes it as chosen; not as typed text.
    result->setAcceptDrops(false);
    result->setGeometry(rect);
    result->setFont(serif(10.5));
    return result;
}

QFrame *frame(QWidget *parent, const QString &name, const QColor &background, const QRect &rect)
{
    auto *result = new QFrame(parent);
    result->setObjectName(name);
    result->setGeometry(rect);
    result->setFrameShape(QFrame::Box);
    result->setFrameShadow(QFrame::Sunken);
    QPalette palette = result->palette();
    palette.setColor(QPalette::Window, background);
    result->setPalette(palette);
    // A child widget does not paint its Window colour unless it fills its own background, so
    // without this the colour would not show.
    result->setAutoFillBackground(true);
    return result;
}

LongListView *listView(QWidget *parent, const QString &name, QAbstractItemModel *model, const QRect &rect)
{
    auto *result = new LongListView(parent);
    result->setObjectName(name);
    result->setGeometry(rect);
    result->setFont(listFont());
    QPalette palette = result->palette();
    // Base fills the viewport of LongListView, and Text is the colour of rows that are not
    // selected.
    palette.setColor(QPalette::Base, listBlue());
    palette.setColor(QPalette::Text, Qt::white);
    result->setPalette(palette);
    // Set last, so the first row is measured in the list font. The view does not take ownership of
    // the model.
    result->setModel(model);
    return result;
}

} // namespace ImportWidgets
