// Paints the background pictures 1.jpg, 2.jpg and 3.jpg of the picture folder:
// a calm gradient, a thin gold frame and the words 公开摇号. Pictures that
// already exist are kept, so an operator's own pictures survive a rebuild.
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

namespace {

struct Theme
{
    QColor top;
    QColor bottom;
    QString subtitle;
};

// Paints one 1920x1080 picture from back to front, each layer drawn over the one before. It needs
// a running QGuiApplication, because text drawing uses the application's fonts.
QImage paint(const Theme &theme)
{
    const QSize size(1920, 1080);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, theme.top);
    gradient.setColorAt(1, theme.bottom);
    // A new QImage holds uninitialised pixels; this fill covers them all, so it must come first.
    painter.fillRect(image.rect(), gradient);

    const QColor gold(222, 184, 96);
    painter.setPen(QPen(gold, 6));
    // No brush is set, so only the outline is drawn and the gradient stays visible inside.
    painter.drawRect(image.rect().adjusted(40, 40, -40, -40));
    painter.setPen(QPen(gold, 2));
    painter.drawRect(image.rect().adjusted(60, 60, -60, -60));

    QFont title(QStringLiteral("Noto Serif CJK SC"));
    // Pixel sizes keep the text in proportion to the fixed canvas whatever the screen's DPI.
    title.setPixelSize(200);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(255, 236, 190));
    painter.drawText(QRect(0, 300, size.width(), 280), Qt::AlignCenter, QStringLiteral("公开摇号"));

    QFont subtitle(QStringLiteral("Noto Sans CJK SC"));
    subtitle.setPixelSize(64);
    painter.setFont(subtitle);
    painter.setPen(QColor(240, 240, 240));
    painter.drawText(QRect(0, 620, size.width(), 100), Qt::AlignCenter, theme.subtitle);

    painter.setPen(QPen(gold, 3));
    // The rule runs from x 560 to 1360 at y 600, between the title band (300 to 580) and the
    // subtitle band (620 to 720).
    painter.drawLine(size.width() / 2 - 400, 600, size.width() / 2 + 400, 600);
    return image;
}

bool hasPicture(const QDir &folder, int number)
{
    const QString name = QString::number(number) + QStringLiteral(".jpg");
    const QStringList entries = folder.entryList(QDir::Files);
    for (const QString &entry : entries) {
        // Ignoring case makes 1.JPG count as picture 1 even where file names are case-sensitive.
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // QGuiApplication has already removed the options it knows from argc, so "-platform offscreen"
    // may accompany the folder.
    if (argc != 2) {
        std::fprintf(stderr, "usage: makepictures <picture folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const Theme themes[] = {
        {QColor(16, 38, 92), QColor(6, 14, 40), QStringLiteral("公平  公正  公开")},
        {QColor(110, 18, 24), QColor(48, 6, 10), QStringLiteral("保障性住房分配")},
        {QColor(18, 70, 66), QColor(6, 28, 30), QStringLiteral("接受社会监督")},
    };
    int number = 1;
    for (const Theme &theme : themes) {
        if (!hasPicture(folder, number)) {
            const QString path = folder.filePath(QString::number(number) + QStringLiteral(".jpg"));
            if (!paint(theme).save(path, "JPG", 90)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                // Pictures written earlier stay, and the next run keeps them.
                return 1;
            }
        }
        // Counts kept pictures too, so each theme stays with its number: if 1.jpg exists, the
        // second theme still becomes 2.jpg.
        ++number;
    }
    return 0;
}
