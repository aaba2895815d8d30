#include "SavedNote.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace brelvanto {

namespace {

// As the script takes the path on the server: from the root, a drive or a share, or else from
// the script's own folder.
bool FromTheRoot(const QString& Path) {
    return Path.startsWith(QLatin1Char('/')) || Path.startsWith(QLatin1Char('\\')) ||
           (Path.size() >= 3 && Path[0].isLetter() && Path[1] == QLatin1Char(':') &&
            (Path[2] == QLatin1Char('/') || Path[2] == QLatin1Char('\\')));
}

} // namespace

TSavedNote DescribeSavedBuild(const TBuildSettings& Settings, const QString& ScriptPath) {
    const QFileInfo Script(ScriptPath);
    TSavedNote Note;
    Note.Title = {QStringLiteral("Form html code: \"") + Script.fileName() +
                      QStringLiteral("\" saved in "),
                  QDir::toNativeSeparators(Script.absolutePath()),
                  QStringLiteral("; upload it beside the page")};

    const QString Copy = QString::fromStdString(Settings.CopyFile);
    const qsizetype Slash =
        std::max(Copy.lastIndexOf(QLatin1Char('/')), Copy.lastIndexOf(QLatin1Char('\\')));
    const auto Quoted = [](const QString& Text) {
        return QLatin1Char('"') + Text + QLatin1Char('"');
    };
    if (Copy.isEmpty()) {
        Note.Below = {
            QStringLiteral("Then paste the form html code above into that page."), {}, {}};
    } else if (Slash < 0) {
        Note.Below = {QStringLiteral("For the copy file "), Quoted(Copy),
                      QStringLiteral(" the web server must be able to write to the script's "
                                     "folder.")};
    } else if (FromTheRoot(Copy)) {
        Note.Below = {QStringLiteral("On the server, "),
                      Quoted(Slash == 0 ? Copy.left(1) : Copy.left(Slash)),
                      QStringLiteral(" must exist, writable by the web server.")};
    } else {
        Note.Below = {{},
                      Quoted(Copy.left(Slash)),
                      QStringLiteral(" (from the script's folder) must exist, writable by the web "
                                     "server.")};
    }
    return Note;
}

} // namespace brelvanto
