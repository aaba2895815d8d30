#pragma once

#include "BuildSettings.h"

namespace brelvanto {

// What a build needs from the program that runs it: the main window, or the command line.
class TBuildHost {
public:
    virtual ~TBuildHost() = default;

    // Empties the snippet view.
    virtual void ClearSnippetView() = 0;
    // Shows a refusal to the operator and returns once it has been seen.
    virtual void ShowError(const std::string& Message) = 0;
    // The full path chosen for the script, or nothing when the operator cancelled.
    virtual std::optional<std::string> ChooseScriptPath() = 0;
    // Appends the lines, in order, to the snippet view.
    virtual void ShowSnippet(const TTextLines& Lines) = 0;
    // Brings the result (the snippet view) to the front.
    virtual void ShowResultTab() = 0;
};

} // namespace brelvanto
