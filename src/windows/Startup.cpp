#include "Startup.h"

#include "Application.h"
#include "Dialogs.h"
#include "Main.h"
#include "MultiEmails.h"
#include "WindowIconPixels.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace brelvanto {

TApplicationWindows::TApplicationWindows() = default;
TApplicationWindows::TApplicationWindows(TApplicationWindows&&) noexcept = default;
TApplicationWindows& TApplicationWindows::operator=(TApplicationWindows&& Other) noexcept {
    // Form2 refers to Form1 and must go first.
    Form2 = std::move(Other.Form2);
    Form1 = std::move(Other.Form1);
    return *this;
}
TApplicationWindows::~TApplicationWindows() {
    Form2.reset();
    Form1.reset();
}

void PrepareApplication(QApplication& App) {
    App.setApplicationName(QStringLiteral("brelvanto"));
    App.setDesktopFileName(QStringLiteral("org.brelvanto.Brelvanto"));
    // The icon's pixels were decoded when the program was built: decoding the PNG files here
    // took longer than anything else before the first window, most of it loading Qt's image
    // plugins. Title bars and task bars use these small sizes (on X11 every size is sent to
    // the server); the desktop menu and other large views take the installed icon theme's
    // files by the desktop file name.
    QIcon Icon;
    for (const TWindowIconPixels& Pixels : kWindowIconSizes) {
        const QImage Image(reinterpret_cast<const uchar*>(Pixels.Pixels), Pixels.Size, Pixels.Size,
                           Pixels.Size * 4, QImage::Format_ARGB32);
        Icon.addPixmap(QPixmap::fromImage(Image));
    }
    App.setWindowIcon(Icon);
}

TApplicationWindows CreateApplicationWindows(TDialogs& Dialogs) {
    TApplicationWindows Windows;
    Windows.Form1 = std::make_unique<TForm1>(Dialogs);
    Windows.Form2 = std::make_unique<TForm2>(*Windows.Form1, Dialogs);
    Windows.Form1->SetRecipientWindow(*Windows.Form2);
    return Windows;
}

void ShowMainWindow(TForm1& Form1) {
    if (const QScreen* Screen = Form1.screen()) {
        const QRect Area = Screen->availableGeometry();
        Form1.move(Area.center() - QPoint(Form1.width() / 2, Form1.height() / 2));
    }
    Form1.show();
}

int RunApplication(int Argc, char** Argv) {
    TQtDialogs Dialogs;
    TApplication App(Argc, Argv, Dialogs);
    PrepareApplication(App);
    TApplicationWindows Windows = CreateApplicationWindows(Dialogs);
    ShowMainWindow(*Windows.Form1);
    return App.exec();
}

} // namespace brelvanto
