#pragma once

#include "BuildSettings.h"

#include <QString>

namespace brelvanto {

// One line of the note: a path between two texts. The path alone is shortened, in the middle,
// when the line does not fit its place.
struct TNoteLine {
    QString Before;
    QString Path;
    QString After;

    QString Whole() const { return Before + Path + After; }
};

// What the result tab says once a build was saved, in the room it has beside the snippet: the
// title of the snippet's frame says what was saved where and where it goes on the server; the
// line below the frame which folder the copy file needs on the server, counted from the
// script's folder when its path is relative.
struct TSavedNote {
    TNoteLine Title;
    TNoteLine Below;
};

TSavedNote DescribeSavedBuild(const TBuildSettings& Settings, const QString& ScriptPath);

} // namespace brelvanto
