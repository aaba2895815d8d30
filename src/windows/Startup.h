#pragma once

#include <memory>

class QApplication;

namespace brelvanto {

class TDialogs;
class TForm1;
class TForm2;

// Start-up, in the steps main() takes:
//
//   TQtDialogs Dialogs;
//   TApplication App(Argc, Argv, Dialogs);          // error box for escaped failures
//   PrepareApplication(App);                        // name, icon
//   TApplicationWindows Windows = CreateApplicationWindows(Dialogs);
//   ShowMainWindow(*Windows.Form1);                 // centred on the screen
//   return App.exec();                              // until the main window is closed
//
// RunApplication() is exactly that. A program that times start-up, or a test, can take the
// same steps itself: create the application object (any QApplication will do), call
// PrepareApplication and CreateApplicationWindows, show the main window with ShowMainWindow,
// process events until the window is exposed (QTest::qWaitForWindowExposed) and return.

// The two windows, as start-up creates them: Form1 first, then Form2, hidden, wired to it.
// Form2 is destroyed before Form1, the order these members are declared in reversed.
struct TApplicationWindows {
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TForm2> Form2;

    TApplicationWindows();
    TApplicationWindows(TApplicationWindows&&) noexcept;
    TApplicationWindows& operator=(TApplicationWindows&&) noexcept;
    ~TApplicationWindows();
};

// Gives the application its name and its icon, which every window then shows.
void PrepareApplication(QApplication& App);

// Creates both windows with the given dialogs; nothing is shown yet.
TApplicationWindows CreateApplicationWindows(TDialogs& Dialogs);

// Shows the main window centred on the screen.
void ShowMainWindow(TForm1& Form1);

// The whole program: what main() calls. Returns the exit code.
int RunApplication(int Argc, char** Argv);

} // namespace brelvanto
