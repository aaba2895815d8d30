#pragma once

#include "BuildHost.h"
#include "TextLines.h"

namespace brelvanto {

// Runs a build for the command line: the path is given up front, a refusal becomes the
// error text, and the snippet is held back until the script has been written.
class TCommandLineHost : public TBuildHost {
public:
    explicit TCommandLineHost(std::string ScriptPath) : ScriptPath_(std::move(ScriptPath)) {}

    void ClearSnippetView() override { Snippet_.clear(); }
    void ShowError(const std::string& Message) override { Refusal_ = Message; }
    std::optional<std::string> ChooseScriptPath() override { return ScriptPath_; }
    // Joined at once: a list of thousands of recipients makes thousands of lines.
    void ShowSnippet(const TTextLines& Lines) override { Snippet_ += JoinLines(Lines, "\n"); }
    void ShowResultTab() override {}

    const std::optional<std::string>& Refusal() const { return Refusal_; }
    // The snippet's lines, each ended with "\n".
    const std::string& Snippet() const { return Snippet_; }

private:
    std::string ScriptPath_;
    std::optional<std::string> Refusal_;
    std::string Snippet_;
};

} // namespace brelvanto
