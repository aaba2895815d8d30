// The floor for start-up: a Qt Widgets program with one empty window of the main window's
// size and caption, shown and exposed, then exit. With --text the window holds one line of
// text: the first text a program shows makes Qt load the system's font list, which an empty
// window never does, so this second floor tells what any window with words in it costs.

#include "WaitUntilExposed.h"

#include <QApplication>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <cstdio>

int main(int Argc, char** Argv) {
    QApplication App(Argc, Argv);
    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Brelvanto "));
    Window.setFixedSize(410, 433);
    if (Argc > 1 && QString::fromLocal8Bit(Argv[1]) == QStringLiteral("--text")) {
        auto* Text = new QLabel(QStringLiteral("Address of who gets the submitted form."), &Window);
        Text->move(8, 8);
    }
    Window.show();
    if (!brelvanto::bench::WaitUntilExposed(Window)) {
        std::fputs("bench_bare_window: the window was never exposed\n", stderr);
        return 1;
    }
    return 0;
}
