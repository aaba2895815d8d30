/*
 * Turns the build settings and the script's local path into the two lines of text shown after a
 * save. The first line comes from the script path alone; the second depends on the form of
 * Settings.CopyFile: empty, a bare name, rooted, or relative with folders. The paths are only
 * described: no folder is created or checked.
 */
#include "SavedNote.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace brelvanto {

namespace {

bool IsSeparator(QChar Character) {
    return Character == QLatin1Char('/') || Character == QLatin1Char('\\');
}

// As the script takes the path on the server: the length of its root ("/", a share's "\\" or a
// drive's "C:\"), or 0 for a path counted from the script's own folder.
qsizetype RootLength(const QString& Path) {
    if (Path.size() >= 3 && Path[0].isLetter() && Path[1] == QLatin1Char(':') &&
        IsSeparator(Path[2])) {
        return 3;
    }
    return !Path.isEmpty() && IsSeparator(Path[0]) ? 1 : 0;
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
    // lastIndexOf gives -1 for a separator that is absent, so Slash is the last separator of
    // either kind and is negative only for a bare file name.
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
    } else if (const qsizetype Root = RootLength(Copy)) {
        // Root keeps the root itself from being cut off: for "/copy.txt" Slash is 0 and Root 1,
        // giving "/"; for "C:\copy.txt" 2 and 3 give "C:\"; for "/var/log/copy.txt" 8 and 1 give
        // "/var/log".
        Note.Below = {QStringLiteral("On the server, "), Quoted(Copy.left(std::max(Slash, Root))),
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
