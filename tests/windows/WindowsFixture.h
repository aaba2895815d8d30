#pragma once

// Fresh windows for one test: both windows created as start-up creates them, the main window
// shown, the scripted dialogs answering, and a private working folder, so that the proposed
// "contact.php" and anything written land where the test can see them.

#include "Main.h"
#include "MultiEmails.h"
#include "ScriptedDialogs.h"
#include "Startup.h"

#include <QAbstractButton>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace brelvanto {

class TWindowsFixture {
public:
    TScriptedDialogs Dialogs;
    TApplicationWindows Windows;
    QTemporaryDir Folder;

    TWindowsFixture() : OldFolder_(QDir::currentPath()) {
        QDir::setCurrent(Folder.path());
        Windows = CreateApplicationWindows(Dialogs);
        ShowMainWindow(*Windows.Form1);
    }
    ~TWindowsFixture() {
        Windows = TApplicationWindows();
        QDir::setCurrent(OldFolder_);
    }

    TForm1& Form1() { return *Windows.Form1; }
    TForm2& Form2() { return *Windows.Form2; }

    QString PathInFolder(const QString& Name) const { return Folder.filePath(Name); }
    QStringList FilesInFolder() const {
        return QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    QString OldFolder_;
};

// A control by its object name; the names are the windows' contract with the tests.
template <class TControl> TControl* Control(QWidget& Window, const char* Name) {
    auto* Found = Window.findChild<TControl*>(QString::fromLatin1(Name));
    if (Found == nullptr) {
        qFatal("no control %s of the expected kind in %s", Name, qPrintable(Window.objectName()));
    }
    return Found;
}

// A left click in the middle of a button, as the operator makes it.
inline void Click(QAbstractButton* Button) {
    QTest::mouseClick(Button, Qt::LeftButton, Qt::NoModifier, Button->rect().center());
}

inline QString Joined(const TTextLines& Lines) {
    QStringList Parts;
    for (const std::string& Line : Lines) {
        Parts.append(QString::fromStdString(Line));
    }
    return Parts.join(QLatin1Char('\n'));
}

} // namespace brelvanto
