// Brelvanto's start-up, timed as a whole process: the application object, both windows as the
// program creates them, the main window shown and exposed, then exit. bench_bare_window does
// the same with one empty window; bench/run-all.sh compares the two.

#include "Application.h"
#include "Dialogs.h"
#include "Main.h"
#include "Startup.h"
#include "WaitUntilExposed.h"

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
    return 0;
}
