#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs act on the next modal dialog of type T once it is open, so a test can
// drive a screen that a menu command shows with exec(). Gives up (calling act
// with null) after about five seconds so a broken test fails instead of hanging.
template <typename T> void whenModal(std::function<void(T *)> act, int triesLeft = 500)
{
    QTimer::singleShot(10, qApp, [act = std::move(act), triesLeft]() mutable {
        T *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            act(dialog);
            return;
        }
        if (triesLeft <= 0) {
            act(nullptr);
            return;
        }
        whenModal<T>(std::move(act), triesLeft - 1);
    });
}
