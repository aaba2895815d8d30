// The application object: its icon, and its error box for failures that escape a handler.

#include "Application.h"
#include "FileError.h"
#include "Main.h"
#include "MultiEmails.h"
#include "ScriptedDialogs.h"
#include "Startup.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>

using namespace brelvanto;

namespace {

// An event handler that fails the way a failed save does.
class TFailingObject : public QObject {
public:
    bool event(QEvent* Event) override {
        if (Event->type() == QEvent::User) {
            throw TFileError(
                "Cannot create file \"/nowhere/contact.php\". No such file or directory");
        }
        if (Event->type() == QEvent::Type(QEvent::User + 1)) {
            throw 42;
        }
        return QObject::event(Event);
    }
};

TScriptedDialogs* TheDialogs = nullptr;

} // namespace

class TestApplication : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { TheDialogs->ApplicationErrors.clear(); }

    // Nothing before the first window may decode an image: finding a decoder loads all of Qt's
    // image plugins (and libjpeg with them), which put off the main window. This runs first,
    // before the test below reads the icon files. The windows are made here too, but not
    // shown: showing them is the first window.
    void startUpLoadsNoImagePlugin() {
        PrepareApplication(*qApp);
        TApplicationWindows Windows = CreateApplicationWindows(*TheDialogs);
        QFile Maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(Maps.open(QIODevice::ReadOnly));
        const QByteArray Mapped = Maps.readAll();
        QVERIFY(Mapped.contains("libQt6Gui"));
        QVERIFY2(!Mapped.contains("/imageformats/"), "an image plugin was loaded");
    }

    void errorText_data() {
        QTest::addColumn<QString>("Message");
        QTest::addColumn<QString>("Shown");
        const auto Row = [](const char* Name, const char* Message, const char* Shown) {
            QTest::newRow(Name) << QString::fromUtf8(Message) << QString::fromUtf8(Shown);
        };
        Row("empty stays empty", "", "");
        Row("letter", "Stream write error", "Stream write error.");
        Row("full stop already", "Done.", "Done.");
        Row("'/' comes after '.'", "path a/", "path a/.");
        Row("closing quote comes before '.'", "name \"x\"", "name \"x\"");
        Row("'!' comes before '.'", "Stop!", "Stop!");
        Row("'-' comes before '.'", "a -", "a -");
        Row("blank comes before '.'", "trailing ", "trailing ");
        Row("digit comes after '.'", "code 42", "code 42.");
        Row("a letter beyond ASCII", "caf\xc3\xa9", "caf\xc3\xa9.");
    }
    void errorText() {
        QFETCH(QString, Message);
        QFETCH(QString, Shown);
        QCOMPARE(ApplicationErrorText(Message), Shown);
    }

    void failureInAnEventHandlerShowsTheBoxAndGoesOn() {
        TFailingObject Failing;
        QEvent Event(QEvent::User);
        QVERIFY(QCoreApplication::sendEvent(&Failing, &Event));
        QCOMPARE(TheDialogs->ApplicationErrors.size(), qsizetype(1));
        QCOMPARE(TheDialogs->ApplicationErrors[0].Title, QStringLiteral("Brelvanto "));
        QCOMPARE(TheDialogs->ApplicationErrors[0].Text,
                 QStringLiteral("Cannot create file \"/nowhere/contact.php\". No such file or "
                                "directory."));

        // The program goes on: the next event is delivered as usual.
        QEvent Next(QEvent::Type(QEvent::User + 2));
        QCoreApplication::sendEvent(&Failing, &Next);
        QCOMPARE(TheDialogs->ApplicationErrors.size(), qsizetype(1));
    }

    // The icon's pixels are prepared when the program is built; they must be those of the
    // icon files, in every size the icon has.
    void windowIconHasThePixelsOfTheIconFiles() {
        PrepareApplication(*qApp);
        const QIcon Icon = QApplication::windowIcon();
        const QList<QSize> Expected{QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
        QCOMPARE(Icon.availableSizes(), Expected);
        for (const QSize& Size : Expected) {
            const QString File =
                QStringLiteral(BRELVANTO_ICON_DIR "/org.brelvanto.Brelvanto-%1.png")
                    .arg(Size.width());
            const QImage FromFile(File);
            QVERIFY2(!FromFile.isNull(), qPrintable(File));
            // Both through a pixmap, as the window system gets them.
            const QImage Want =
                QPixmap::fromImage(FromFile).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage Got = Icon.pixmap(Size).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(Got.size(), Size);
            // Pixels only: an image read from a file also carries the file's colour space, which
            // nothing that draws the icon uses.
            for (int Y = 0; Y < Size.height(); ++Y) {
                for (int X = 0; X < Size.width(); ++X) {
                    QVERIFY2(Got.pixel(X, Y) == Want.pixel(X, Y),
                             qPrintable(QStringLiteral("%1 at %2,%3: %4, not %5")
                                            .arg(File)
                                            .arg(X)
                                            .arg(Y)
                                            .arg(Got.pixel(X, Y), 8, 16)
                                            .arg(Want.pixel(X, Y), 8, 16)));
                }
            }
        }
    }

    void failureOfAnyKindIsCaught() {
        TFailingObject Failing;
        QEvent Event(QEvent::Type(QEvent::User + 1));
        QVERIFY(QCoreApplication::sendEvent(&Failing, &Event));
        QCOMPARE(TheDialogs->ApplicationErrors.size(), qsizetype(1));
        QCOMPARE(TheDialogs->ApplicationErrors[0].Text, QStringLiteral("Unknown error."));
    }
};

// The test runs inside the program's own application object.
int main(int Argc, char** Argv) {
    TScriptedDialogs Dialogs;
    TheDialogs = &Dialogs;
    TApplication App(Argc, Argv, Dialogs);
    TestApplication Test;
    return QTest::qExec(&Test, Argc, Argv);
}

#include "tst_Application.moc"
