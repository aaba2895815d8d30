#pragma once

#include "BuildHost.h"

namespace brelvanto {

// Runs a build for the command line: the path is given up front, a refusal becomes the
// error text, and the snippet is held back until the script has been written.
class TCommandLineHost : public TBuildHost {
public:
    explicit TCommandLineHost(std::string ScriptPath) : ScriptPath_(std::move(ScriptPath)) {}

    void ClearSnippetView() override { Snippet_.clear(); }
    void ShowError(const std::string& Message) override { Refusal_ = Message; }
    std::optional<std::string> ChooseScriptPath() override { return ScriptPath_; }
    void ShowSnippet(const TTextLines& Lines) override {
        Snippet_.insert(Snippet_.end(), Lines.begin(), Lines.end());
    }
    void ShowResultTab() override {}

    const std::optional<std::string>& Refusal() const { return Refusal_; }
    const TTextLines& Snippet() const { return Snippet_; }

private:
    std::string ScriptPath_;
    std::optional<std::string> Refusal_;
    TTextLines Snippet_;
};

} // namespace brelvanto
