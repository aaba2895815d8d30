#include "CommandLine.h"

#include "FormFile.h"
#include "RecipientsFile.h"

#include <CLI/CLI.hpp>

#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

namespace brelvanto {

namespace {

void SetRequiredFields(TBuildSettings& Settings, const std::string& List) {
    Settings.RequireName = Settings.RequireEmail = false;
    Settings.RequireSubject = Settings.RequireMessage = false;
    if (List.empty()) {
        return;
    }
    std::stringstream Fields(List);
    std::string Field;
    while (std::getline(Fields, Field, ',')) {
        if (Field == "name") {
            Settings.RequireName = true;
        } else if (Field == "email") {
            Settings.RequireEmail = true;
        } else if (Field == "subject") {
            Settings.RequireSubject = true;
        } else if (Field == "message") {
            Settings.RequireMessage = true;
        } else {
            throw TUsageError("--require: unknown field \"" + Field +
                              "\" (use name, email, subject and message)");
        }
    }
    if (List.back() == ',') {
        throw TUsageError("--require: empty field name in \"" + List + "\"");
    }
}

// A whole number from 0 to 10000, in plain decimal digits: no sign, blank, fraction or other
// base, which a general number parser would let through or read differently.
int ParseMessagesPerHour(const std::string& Text) {
    const auto Refuse = [&Text]() -> TUsageError {
        return TUsageError("--per-hour: \"" + Text + "\" is not a whole number from 0 to 10000");
    };
    if (Text.empty() || Text.size() > 5) {
        throw Refuse();
    }
    int Value = 0;
    for (const char C : Text) {
        if (C < '0' || C > '9') {
            throw Refuse();
        }
        Value = Value * 10 + (C - '0');
    }
    if (Value > 10000) {
        throw Refuse();
    }
    return Value;
}

void CheckSingleLine(const std::string& What, const std::string& Value) {
    if (HoldsLineBreak(Value)) {
        throw TUsageError(What + " must not hold a line break");
    }
}

} // namespace

std::optional<TCommandLine> ParseCommandLine(int Argc, const char* const* Argv, std::ostream& Out) {
    CLI::App App{"Writes a PHP contact form handler to SCRIPT and prints the HTML form that "
                 "posts to it.",
                 "brelvanto-build"};
    App.set_version_flag("--version", std::string("brelvanto-build ") + BRELVANTO_VERSION);
    App.get_formatter()->column_width(28);

    TCommandLine Result;
    TBuildSettings& S = Result.Settings;
    std::optional<std::string> To;
    std::vector<std::pair<std::string, std::string>> Choices;
    std::optional<std::string> Require;
    std::optional<std::string> Snippet;
    std::optional<std::string> PerHour;
    std::optional<std::string> Prefix;
    std::optional<std::string> Sender;
    std::optional<std::string> CopyFile;
    bool Trap = false;
    bool SameSite = false;
    bool Accessible = false;
    std::optional<std::string> FormPath;

    App.add_option("--form", FormPath,
                   "Start from the settings of the form FILE, as the window saves it; the "
                   "other options given change them")
        ->type_name("FILE");
    App.add_option("--to", To, "Send every message to this one ADDRESS")->type_name("ADDRESS");
    // The values are paired here rather than by binding Choices directly: CLI11 pairs them by
    // erasing from the front of the list, which takes quadratic time on a long list. CLI11
    // lets a last NAME through alone when "--" or another option follows it; that NAME is
    // refused below rather than given an empty address.
    std::optional<std::string> NameWithoutAddress;
    const auto PairChoices = [&Choices, &NameWithoutAddress](const CLI::results_t& Values) {
        Choices.clear();
        Choices.reserve(Values.size() / 2);
        for (size_t I = 0; I + 1 < Values.size(); I += 2) {
            Choices.emplace_back(Values[I], Values[I + 1]);
        }
        if (Values.size() % 2 != 0) {
            NameWithoutAddress = Values.back();
        }
        return true;
    };
    App.add_option("--choice", PairChoices,
                   "A recipient the visitor can choose (repeatable, in order; the first "
                   "is preselected)")
        ->type_size(2)
        ->allow_extra_args()
        ->type_name("NAME ADDRESS")
        ->expected(1, -1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    std::optional<std::string> RecipientsPath;
    App.add_option("--recipients", RecipientsPath,
                   "Recipients read from FILE, one per line: NAME, a tab, ADDRESS (\"-\": "
                   "standard input); they come after any --choice")
        ->type_name("FILE");
    App.add_option("--require", Require,
                   "Comma-separated fields that must be filled: name,email,subject,message "
                   "(default: all four)")
        ->type_name("FIELDS");
    App.add_option("--prefix", Prefix,
                   "Text put before every subject (default: " + S.SubjectPrefix + ")")
        ->type_name("TEXT");
    App.add_option("--snippet", Snippet,
                   "Write the form snippet to FILE instead of standard output")
        ->type_name("FILE");
    App.add_flag("--trap", Trap,
                 "Add a field people never see; posts that fill it are dropped as a bot's");
    App.add_option("--per-hour", PerHour,
                   "Send at most N messages per hour from one visitor (0 to 10000; default 0, "
                   "no limit)")
        ->type_name("N");
    App.add_flag("--same-site", SameSite,
                 "Refuse posts that a page on another web site sends to the form");
    std::optional<std::string> Site;
    App.add_option("--site", Site,
                   "The site's address, such as https://www.example.com: the one origin "
                   "--same-site takes posts from (implies --same-site)")
        ->type_name("URL");
    App.add_option("--from", Sender,
                   "Send mail from this ADDRESS of the site's own domain (From: and the "
                   "envelope sender)")
        ->type_name("ADDRESS");
    App.add_option("--keep", CopyFile,
                   "Keep a copy of every message in PATH on the server, written before it is "
                   "sent")
        ->type_name("PATH");
    App.add_flag("--accessible", Accessible,
                 "Write the accessible, modern form and pages: labelled fields, phone-sized "
                 "layout, errors shown beside the fields");
    App.add_flag("--try", Result.Try,
                 "Serve the form on this computer (127.0.0.1) with PHP's built-in server until "
                 "Ctrl-C, printing the page's address and every mail it would send, caught "
                 "instead of sent");
    App.add_flag("-q,--quiet", Result.Quiet,
                 "Say nothing on standard error after a good build (what was saved where, and "
                 "what to upload where)");
    App.add_option("SCRIPT", Result.ScriptPath, "Where to write the PHP mail handler")->required();

    try {
        App.parse(Argc, Argv);
    } catch (const CLI::CallForHelp&) {
        Out << App.help();
        return std::nullopt;
    } catch (const CLI::CallForVersion&) {
        Out << App.version() << '\n';
        return std::nullopt;
    } catch (const CLI::ParseError& Error) {
        std::string Message = Error.what();
        for (char& C : Message) {
            if (C == '\n') {
                C = ' ';
            }
        }
        throw TUsageError(Message);
    }

    if (NameWithoutAddress) {
        throw TUsageError("--choice \"" + *NameWithoutAddress + "\": ADDRESS missing");
    }
    if (To && !Choices.empty()) {
        throw TUsageError("give either --to or --choice, not both");
    }
    if (To && RecipientsPath) {
        throw TUsageError("give either --to or --recipients, not both");
    }
    std::vector<TRecipient> FromFile;
    if (RecipientsPath) {
        FromFile = ReadRecipientsFile(*RecipientsPath);
        if (Choices.empty() && FromFile.empty()) {
            throw TUsageError("--recipients: no recipients in " +
                              (*RecipientsPath == "-" ? std::string("standard input")
                                                      : "\"" + *RecipientsPath + "\""));
        }
    }
    if (!FormPath && !To && Choices.empty() && FromFile.empty()) {
        throw TUsageError("give --to ADDRESS or at least one --choice NAME ADDRESS");
    }
    // The form's settings first; every option given replaces what the form says.
    if (FormPath) {
        CheckSingleLine("--form", *FormPath);
        try {
            S = ReadFormFile(*FormPath);
        } catch (const TFormFileError& Error) {
            throw TUsageError(Error.what());
        }
    }

    if (FormPath && !To && Choices.empty() && FromFile.empty()) {
        // Where mail goes stays as the form has it.
    } else if (To) {
        S.RecipientMode = TRecipientMode::rmSingleAddress;
        S.SingleAddress = *To;
    } else {
        S.RecipientMode = TRecipientMode::rmChoiceOfAddresses;
        for (auto& [Name, Address] : Choices) {
            CheckSingleLine("--choice", Name);
            CheckSingleLine("--choice", Address);
        }
        // The file's entries follow the --choice ones. The file's reader has refused every
        // line break and NUL already, and a list of thousands is taken over whole.
        if (Choices.empty()) {
            S.Recipients = std::move(FromFile);
        } else {
            S.Recipients.clear();
            S.Recipients.reserve(Choices.size() + FromFile.size());
            for (auto& [Name, Address] : Choices) {
                S.Recipients.push_back({std::move(Name), std::move(Address)});
            }
            S.Recipients.insert(S.Recipients.end(), std::make_move_iterator(FromFile.begin()),
                                std::make_move_iterator(FromFile.end()));
        }
    }
    if (Require) {
        SetRequiredFields(S, *Require);
    }
    if (PerHour) {
        S.MessagesPerHour = ParseMessagesPerHour(*PerHour);
    }
    if (Prefix) {
        S.SubjectPrefix = *Prefix;
    }
    if (Sender) {
        S.SenderAddress = *Sender;
    }
    if (CopyFile) {
        S.CopyFile = *CopyFile;
    }
    S.BotTrap = S.BotTrap || Trap;
    S.SameSiteOnly = S.SameSiteOnly || SameSite;
    S.AccessibleForm = S.AccessibleForm || Accessible;
    if (Site) {
        S.SiteAddress = *Site;
        S.SameSiteOnly = true;
    }
    Result.SnippetPath = Snippet;
    if (Result.Try && Snippet) {
        throw TUsageError("give either --try or --snippet, not both");
    }
    Result.FormPath = FormPath;

    CheckSingleLine("--to", S.SingleAddress);
    CheckSingleLine("--prefix", S.SubjectPrefix);
    CheckSingleLine("--site", S.SiteAddress);
    CheckSingleLine("SCRIPT", Result.ScriptPath);
    return Result;
}

} // namespace brelvanto
