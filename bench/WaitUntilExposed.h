#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWidget>
#include <QWindow>

namespace brelvanto::bench {

// Processes events until the window system has exposed Widget's window, which is also when
// Qt paints it for the first time. False when that has not happened within TimeoutMs.
inline bool WaitUntilExposed(QWidget& Widget, int TimeoutMs = 10000) {
    QElapsedTimer Timer;
    Timer.start();
    while (!(Widget.windowHandle() && Widget.windowHandle()->isExposed())) {
        if (Timer.elapsed() > TimeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

} // namespace brelvanto::bench
