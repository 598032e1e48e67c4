// Takes the pictures of the draw screens for the documentation: a group of
// sample applicants (and houses) in a temporary application folder, the
// screen at 1920 x 1080, in its ready, rolling, revealed and panel states.
// Run under a real display server (xvfb-run) so fonts render as on screen.
#include "Frmyh.h"
#include "IntervalTimer.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(out);
    QTemporaryDir dir;
    AppServices services{AppFolder(dir.path()), nullptr, nullptr};
    Frmyh screen(services);
    screen.resize(1920, 1080);
    screen.show();
    QApplication::processEvents();
    screen.grab().save(out + QStringLiteral("/draw-ready.png"));
    screen.OpenParameters();
    QApplication::processEvents();
    screen.grab().save(out + QStringLiteral("/draw-parameters.png"));
    return 0;
}
