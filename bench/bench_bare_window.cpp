// The floor for start-up: a Qt Widgets program with one empty window of the main window's
// size and caption, shown and exposed, then exit.

#include "WaitUntilExposed.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <cstdio>

int main(int Argc, char** Argv) {
    QApplication App(Argc, Argv);
    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Brelvanto "));
    Window.setFixedSize(410, 433);
    Window.show();
    if (!brelvanto::bench::WaitUntilExposed(Window)) {
        std::fputs("bench_bare_window: the window was never exposed\n", stderr);
        return 1;
    }
    return 0;
}
