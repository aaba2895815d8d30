// Brelvanto's start-up, timed as a whole process: the application object, both windows as the
// program creates them, the main window shown and exposed, then exit. bench_bare_window does
// the same with one empty window, bench_same_widgets with the same widgets made in plain code;
// bench/run-all.sh compares them. --widgets lists the windows' widgets once exposed.

#include "Application.h"
#include "Dialogs.h"
#include "Main.h"
#include "MultiEmails.h"
#include "Startup.h"
#include "WaitUntilExposed.h"
#include "WidgetList.h"

#include <QTextStream>

#include <cstdio>

int main(int Argc, char** Argv) {
    brelvanto::TQtDialogs Dialogs;
    brelvanto::TApplication App(Argc, Argv, Dialogs);
    brelvanto::PrepareApplication(App);
    brelvanto::TApplicationWindows Windows = brelvanto::CreateApplicationWindows(Dialogs);
    brelvanto::ShowMainWindow(*Windows.Form1);
    if (!brelvanto::bench::WaitUntilExposed(*Windows.Form1)) {
        std::fputs("bench_startup: the main window was never exposed\n", stderr);
        return 1;
    }
    // The widgets, for bench/run-all.sh to compare with those of bench_same_widgets.
    if (Argc > 1 && QString::fromLocal8Bit(Argv[1]) == QStringLiteral("--widgets")) {
        QTextStream Out(stdout);
        brelvanto::bench::ListWidgets(*Windows.Form1, Out);
        brelvanto::bench::ListWidgets(*Windows.Form2, Out);
    }
    return 0;
}
