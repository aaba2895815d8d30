/*
 * Turns the arguments of a run into build settings and output paths, or answers a request for help
 * or the version. CLI11 first collects what was given into variables separate from the settings,
 * so that an absent option differs from one given empty. Contradictions are refused next, then a
 * form, if named, supplies the base settings, and the given options are laid over it. That order
 * is what lets an option override a form. The helpers in front read values that CLI11 hands over
 * as plain text, and wrong usage leaves as a TUsageError.
 */
#include "CommandLine.h"

#include "FormFile.h"
#include "PasswordFile.h"
#include "RecipientsFile.h"

#include <CLI/CLI.hpp>

#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

namespace brelvanto {

namespace {

// The list replaces the four flags and does not add to them: "name,email" switches subject and
// message off even if a form had them on. An empty list requires nothing.
void SetRequiredFields(TBuildSettings& Settings, const std::string& List) {
    Settings.RequireName = Settings.RequireEmail = false;
    Settings.RequireSubject = Settings.RequireMessage = false;
    if (List.empty()) {
        return;
    }
    std::stringstream Fields(List);
    std::string Field;
    // Names must match exactly, so "Email" or " email" is unknown. An empty name at the start or
    // in the middle, as in "name,,email", ends in the same refusal.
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
    // getline gives no last empty field: "name," yields just "name". The trailing comma is
    // therefore looked for by itself; the early return above guarantees that back() has a
    // character to read.
    if (List.back() == ',') {
        throw TUsageError("--require: empty field name in \"" + List + "\"");
    }
}

// A whole number from 0 to 10000, in plain decimal digits: no sign, blank, fraction or other
// base, which a general number parser would let through or read differently.
int ParseMessagesPerHour(const std::string& Text) {
    // Builds the exception without throwing it, so the three checks below share one message.
    const auto Refuse = [&Text]() -> TUsageError {
        return TUsageError("--per-hour: \"" + Text + "\" is not a whole number from 0 to 10000");
    };
    // Five characters are enough for 10000 and keep Value at 99999 or less, so the sum below
    // cannot overflow. Leading zeros count towards the length: "00010" reads as 10, "000010" is
    // refused.
    if (Text.empty() || Text.size() > 5) {
        throw Refuse();
    }
    int Value = 0;
    for (const char C : Text) {
        if (C < '0' || C > '9') {
            throw Refuse();
        }
        // Each digit moves the earlier ones up a place: "250" gives 2, 25, 250.
        Value = Value * 10 + (C - '0');
    }
    if (Value > 10000) {
        throw Refuse();
    }
    return Value;
}

// Empty text is not a number, so it gives false; the caller deals with a missing port before
// asking.
bool AllDigits(const std::string& Text) {
    if (Text.empty()) {
        return false;
    }
    for (const char C : Text) {
        if (C < '0' || C > '9') {
            return false;
        }
    }
    return true;
}

// HOST, HOST:PORT, [IPv6]:PORT or a bare IPv6 address. A port of digits out of range, or
// anything that is not HOST[:PORT], is left for the checks to name.
void SetMailServer(TBuildSettings& Settings, const std::string& Text) {
    // The whole text is the host until one of the shapes below fits. A bare IPv6 address such as
    // ::1 has more than one colon, fits neither and stays whole.
    std::string Host = Text;
    std::string Port;
    if (!Text.empty() && Text.front() == '[') {
        const auto Close = Text.find(']');
        // The bracket must end the text or be followed by a colon and at least one more character.
        // "[::1]:465" gives host ::1 and port 465, "[::1]" gives no port, and "[::1]:" is kept
        // whole.
        if (Close != std::string::npos &&
            (Close + 1 == Text.size() || (Text[Close + 1] == ':' && Close + 2 < Text.size()))) {
            Host = Text.substr(1, Close - 1);
            Port = Close + 1 == Text.size() ? "" : Text.substr(Close + 2);
        }
    } else if (Text.find(':') != std::string::npos && Text.find(':') == Text.rfind(':')) {
        Host = Text.substr(0, Text.find(':'));
        Port = Text.substr(Text.find(':') + 1);
    }
    // With a port such as "smtp" the text goes into the host unsplit and the port setting is not
    // touched, so a later check sees what the user typed.
    if (!Port.empty() && !AllDigits(Port)) {
        Settings.SmtpHost = Text;
        return;
    }
    Settings.SmtpHost = Host;
    if (!Port.empty()) {
        // stoi throws when a number does not fit an int. Six digits always fit; anything longer
        // becomes 999999, which is just as far outside the port range of 65535.
        Settings.SmtpPort = Port.size() > 6 ? 999999 : std::stoi(Port);
    }
}

void CheckSingleLine(const std::string& What, const std::string& Value) {
    if (HoldsLineBreak(Value)) {
        throw TUsageError(What + " must not hold a line break");
    }
}

} // namespace

// An empty result means that help or the version was written to Out and there is nothing to build.
// Errors from reading the recipients or password file are not caught here and pass on to the
// caller.
std::optional<TCommandLine> ParseCommandLine(int Argc, const char* const* Argv, std::ostream& Out) {
    CLI::App App{"Writes a PHP contact form handler to SCRIPT and prints the HTML form that "
                 "posts to it.",
                 "brelvanto-build"};
    App.set_version_flag("--version", std::string("brelvanto-build ") + BRELVANTO_VERSION);
    App.get_formatter()->column_width(30);

    TCommandLine Result;
    // S refers into Result, so whatever is set through it is already in the value returned.
    TBuildSettings& S = Result.Settings;
    // An optional tells "not given" from "given empty": --prefix "" clears the prefix, while no
    // --prefix keeps the one from the form or the default.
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
        // Values come as one flat list, name and address in turn. With three values the loop makes
        // one pair and stops, and the odd third is kept for the refusal after parsing.
        for (size_t I = 0; I + 1 < Values.size(); I += 2) {
            Choices.emplace_back(Values[I], Values[I + 1]);
        }
        if (Values.size() % 2 != 0) {
            NameWithoutAddress = Values.back();
        }
        return true;
    };
    // TakeAll joins the values of repeated --choice options in the order given, so PairChoices
    // sees a single list and the first recipient stays first.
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
    // S still holds the built-in defaults here, as no form has been read yet, so the help text
    // shows the default prefix.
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
    std::optional<std::string> MailServer;
    App.add_option("--smtp", MailServer,
                   "Send through the mail server HOST (port 587 with STARTTLS unless given; "
                   "465 is TLS from the first byte) instead of PHP's mail()")
        ->type_name("HOST[:PORT]");
    std::optional<std::string> SmtpUser;
    std::optional<std::string> SmtpCredentials;
    std::optional<std::string> SmtpCa;
    bool SmtpPlain = false;
    App.add_option("--smtp-user", SmtpUser, "Log in to the mail server as USER")
        ->type_name("USER");
    std::optional<std::string> PasswordFile;
    App.add_option("--smtp-password-file", PasswordFile,
                   "The mail server password: the first line of FILE (\"-\": standard input); "
                   "it is written into the credentials file only, and a form names FILE")
        ->type_name("FILE");
    App.add_option("--smtp-credentials", SmtpCredentials,
                   "Where the credentials file will be on the server, from the script's folder "
                   "(default ../SCRIPTNAME-smtp.php); it is written beside SCRIPT")
        ->type_name("PATH");
    App.add_option("--smtp-ca", SmtpCa,
                   "A CA bundle on the server to check the mail server's certificate with")
        ->type_name("PATH");
    App.add_flag("--smtp-plain", SmtpPlain,
                 "No TLS: only for a relay on the web server itself (localhost), without a login");
    App.add_option("SCRIPT", Result.ScriptPath, "Where to write the PHP mail handler")->required();

    try {
        // CLI11 reports --help and --version by throwing. Both types derive from ParseError, so
        // their handlers must stand before its handler, or asking for help would count as wrong
        // usage.
        App.parse(Argc, Argv);
    } catch (const CLI::CallForHelp&) {
        Out << App.help();
        return std::nullopt;
    } catch (const CLI::CallForVersion&) {
        Out << App.version() << '\n';
        return std::nullopt;
    } catch (const CLI::ParseError& Error) {
        std::string Message = Error.what();
        // CLI11's text can run over several lines; blanks in place of the breaks keep the error on
        // one.
        for (char& C : Message) {
            if (C == '\n') {
                C = ' ';
            }
        }
        throw TUsageError(Message);
    }

    // Checked before the rest: after a lone --choice NAME the list of choices is empty, and a
    // later check would complain of missing recipients instead of the missing address.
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
        // A file without recipients is accepted when --choice gave some. Otherwise it is refused,
        // even with a form, and the form's own recipients are not used in its place.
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
            // This replaces the settings as a whole, so it must run before any option is applied;
            // later it would wipe them out. ScriptPath, Try and Quiet lie outside the settings and
            // are not affected.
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
        // A list given on the command line replaces the form's list: a form with three recipients
        // and one --choice gives a single recipient.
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
            // Room for both parts is reserved at once, so 2 choices and 5,000 entries from the
            // file are moved in without the list growing on the way. The strings in Choices are
            // emptied by this and must not be read afterwards.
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
    // The flags can switch these on but not off: what a form has on stays on when the flag is
    // absent.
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
    if (MailServer) {
        SetMailServer(S, *MailServer);
    }
    if (SmtpUser) {
        S.SmtpLogin = *SmtpUser;
    }
    if (SmtpCredentials) {
        S.SmtpCredentialsPath = *SmtpCredentials;
    }
    if (SmtpCa) {
        S.SmtpCaFile = *SmtpCa;
    }
    if (SmtpPlain) {
        S.SmtpPlainText = true;
    }
    // A password file given as an option wins over the one a form names. Its path is used as
    // typed, from the current folder. Standard input has no name that could be read again, so for
    // "-" the stored name is empty.
    if (PasswordFile) {
        S.SmtpPassword = ReadPasswordFile(*PasswordFile);
        S.SmtpPasswordFile = *PasswordFile == "-" ? std::string() : *PasswordFile;
    } else if (FormPath && !S.SmtpPasswordFile.empty()) {
        // The form names the file; a relative name counts from the form's folder.
        std::string File = S.SmtpPasswordFile;
        const auto Slash = FormPath->find_last_of('/');
        // For a form at forms/contact and the name secret.txt this reads forms/secret.txt. An
        // absolute name, or a form path without a slash, leaves the name as it is. The settings
        // keep the name as the form wrote it; the folder is added to the local copy alone.
        if (File.front() != '/' && Slash != std::string::npos) {
            File = FormPath->substr(0, Slash + 1) + File;
        }
        S.SmtpPassword = ReadPasswordFile(File);
    }

    // These run on the merged settings, so a line break that came in with a form is refused too,
    // under the name of the option that sets the same value.
    CheckSingleLine("--to", S.SingleAddress);
    CheckSingleLine("--prefix", S.SubjectPrefix);
    CheckSingleLine("--site", S.SiteAddress);
    CheckSingleLine("SCRIPT", Result.ScriptPath);
    CheckSingleLine("--smtp", S.SmtpHost);
    CheckSingleLine("--smtp-user", S.SmtpLogin);
    CheckSingleLine("--smtp-credentials", S.SmtpCredentialsPath);
    CheckSingleLine("--smtp-ca", S.SmtpCaFile);
    return Result;
}

} // namespace brelvanto
