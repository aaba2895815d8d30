/*
 * Converts build settings to and from a JSON form document. One table, Members(), drives both
 * directions: FormFileText asks each entry for its value in table order, and ParseFormFile looks
 * up each key of the document and lets that entry store its value. ReadFormFile and WriteFormFile
 * add the disk access around these two. Every helper receives the place it works on as a ready
 * text, so that a refusal names the file, the key and the list entry.
 */
#include "FormFile.h"

#include "Json.h"
#include "Utf8.h"
#include "WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace brelvanto {

namespace {

using TKind = TJsonValue::TKind;

// These strings are stored in the operators' files, so changing one makes existing form files
// unreadable.
const char* const kVersionKey = "brelvanto-form";
const char* const kSingleMode = "single-address";
const char* const kChoiceMode = "choice-of-addresses";

std::string Named(const std::string& Shown) {
    return "Form file \"" + Shown + "\"";
}

// One member of the document: its key, how it is read into the settings and how it is
// written from them. SMTP delivery, once it exists, adds its members to this table; its
// password never: the form names the file that holds it ("smtp-password-file"), since a
// form file is copied, mailed and kept in version control where a password must not go.
struct TMember {
    const char* Key;
    // Where is the complete place of the value, so a reader only has to add what is wrong with it.
    std::function<void(const TJsonValue&, TBuildSettings&, const std::string& Where)> Read;
    std::function<TJsonValue(const TBuildSettings&)> Write;
};

// Always throws. The readers rely on this and go on after a failed check as if the condition held.
[[noreturn]] void Refuse(const std::string& Where, const std::string& What) {
    throw TFormFileError(Where + ": " + What);
}

// Calls can be nested through Where, which yields places such as: Form file "a.json", "recipients"
// entry 2, "name".
std::string KeyIn(const std::string& Where, const std::string& Key) {
    return Where + ", \"" + Key + "\"";
}

// Accepts an empty text. The check runs on the decoded value, so a line break written as the
// escape \n in the file is refused just like a raw one.
std::string ReadText(const TJsonValue& Value, const std::string& Where) {
    if (Value.Kind != TKind::jkString) {
        Refuse(Where, "must be a text in double quotes");
    }
    for (const char C : Value.Text) {
        if (IsLineBreak(static_cast<unsigned char>(C)) || C == '\0') {
            Refuse(Where, "must not hold a line break or NUL");
        }
    }
    return Value.Text;
}

bool ReadFlag(const TJsonValue& Value, const std::string& Where) {
    if (Value.Kind != TKind::jkBool) {
        Refuse(Where, "must be true or false");
    }
    return Value.Bool;
}

// A whole number from 0 to Most, written in plain digits.
int ReadCount(const TJsonValue& Value, const std::string& Where, int Most) {
    const std::string Rule = "must be a whole number from 0 to " + std::to_string(Most);
    // The parser keeps a number as it was written, so "-1", "2.0" and "1e3" all fail the digit
    // test. At most nine digits means at most 999999999, which fits a 32-bit int, so stoi below
    // cannot overflow.
    if (Value.Kind != TKind::jkNumber || Value.Text.size() > 9 ||
        Value.Text.find_first_not_of("0123456789") != std::string::npos) {
        Refuse(Where, Rule);
    }
    const int Count = std::stoi(Value.Text);
    if (Count > Most) {
        Refuse(Where, Rule);
    }
    return Count;
}

// Reads the list in document order, which is also the order of the result. An empty list is
// accepted and gives no recipients; places in messages count entries from 1.
std::vector<TRecipient> ReadRecipients(const TJsonValue& Value, const std::string& Where) {
    if (Value.Kind != TKind::jkArray) {
        Refuse(Where, "must be a list in [ ] of recipients");
    }
    std::vector<TRecipient> Recipients;
    Recipients.reserve(Value.Array.size());
    for (std::size_t I = 0; I < Value.Array.size(); ++I) {
        const TJsonValue& Entry = Value.Array[I];
        const std::string EntryWhere = Where + " entry " + std::to_string(I + 1);
        if (Entry.Kind != TKind::jkObject) {
            Refuse(EntryWhere, "must be a recipient: {\"name\": ..., \"address\": ...}");
        }
        TRecipient Recipient;
        // Presence is tracked apart from the texts, because an empty name or address is a valid
        // text here and must not count as a missing member.
        bool HasName = false;
        bool HasAddress = false;
        for (const TJsonMember& Member : Entry.Object) {
            const std::string MemberWhere = KeyIn(EntryWhere, Member.Key);
            if (Member.Key == "name") {
                Recipient.Name = ReadText(Member.Value, MemberWhere);
                HasName = true;
            } else if (Member.Key == "address") {
                Recipient.Address = ReadText(Member.Value, MemberWhere);
                HasAddress = true;
            } else {
                Refuse(MemberWhere, "is no member of a recipient (only \"name\" and \"address\")");
            }
        }
        if (!HasName || !HasAddress) {
            // When both are missing, the name is reported first.
            Refuse(EntryWhere, std::string("has no \"") + (HasName ? "address" : "name") + "\"");
        }
        Recipients.push_back(std::move(Recipient));
    }
    return Recipients;
}

// Builds the table entry of a plain text setting. The pointer to member is captured by value in
// both functions, so reading and writing cannot end up at different fields.
TMember TextMember(const char* Key, std::string TBuildSettings::*Field) {
    return {Key,
            [Field](const TJsonValue& V, TBuildSettings& S, const std::string& Where) {
                S.*Field = ReadText(V, Where);
            },
            [Field](const TBuildSettings& S) { return TJsonValue::String(S.*Field); }};
}

TMember FlagMember(const char* Key, bool TBuildSettings::*Field) {
    return {Key,
            [Field](const TJsonValue& V, TBuildSettings& S, const std::string& Where) {
                S.*Field = ReadFlag(V, Where);
            },
            [Field](const TBuildSettings& S) { return TJsonValue::Boolean(S.*Field); }};
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its order is the order of the members in a written file; reading does not depend on
// it.
const std::vector<TMember>& Members() {
    // As many names as TBuildSettings has fields: a field added there is a compile error here,
    // the reminder to give it a member below (a password excepted, as said above).
    [[maybe_unused]] const auto& [RecipientMode, SingleAddress, Recipients, RequireName,
                                  RequireEmail, RequireSubject, RequireMessage, SubjectPrefix,
                                  BotTrap, MessagesPerHour, SameSiteOnly, SiteAddress,
                                  SenderAddress, CopyFile, AccessibleForm, SmtpHost, SmtpPort,
                                  SmtpPlainText, SmtpLogin, SmtpPassword, SmtpCredentialsPath,
                                  SmtpCaFile, SmtpPasswordFile] = TBuildSettings();
    static const std::vector<TMember> kMembers{
        {"recipient-mode",
         [](const TJsonValue& V, TBuildSettings& S, const std::string& Where) {
             // A value of another kind becomes an empty text, which matches neither mode, so a
             // wrong type and a wrong word get the same message.
             const std::string Mode = V.Kind == TKind::jkString ? V.Text : std::string();
             if (Mode == kSingleMode) {
                 S.RecipientMode = TRecipientMode::rmSingleAddress;
             } else if (Mode == kChoiceMode) {
                 S.RecipientMode = TRecipientMode::rmChoiceOfAddresses;
             } else {
                 Refuse(Where, std::string("must be \"") + kSingleMode + "\" or \"" +
                                   kChoiceMode + "\"");
             }
         },
         [](const TBuildSettings& S) {
             return TJsonValue::String(S.RecipientMode == TRecipientMode::rmSingleAddress
                                           ? kSingleMode
                                           : kChoiceMode);
         }},
        TextMember("single-address", &TBuildSettings::SingleAddress),
        {"recipients",
         [](const TJsonValue& V, TBuildSettings& S, const std::string& Where) {
             // The list is replaced as a whole, and only after every entry has been read without a
             // refusal.
             S.Recipients = ReadRecipients(V, Where);
         },
         [](const TBuildSettings& S) {
             TJsonValue List = TJsonValue::EmptyArray();
             List.Array.reserve(S.Recipients.size());
             for (const TRecipient& Recipient : S.Recipients) {
                 // Entry refers into the list and is used only until the next emplace_back; the
                 // space reserved above also keeps the entries from moving.
                 TJsonValue& Entry = List.Array.emplace_back(TJsonValue::EmptyObject());
                 Entry.Add("name", TJsonValue::String(Recipient.Name));
                 Entry.Add("address", TJsonValue::String(Recipient.Address));
             }
             return List;
         }},
        FlagMember("require-name", &TBuildSettings::RequireName),
        FlagMember("require-email", &TBuildSettings::RequireEmail),
        FlagMember("require-subject", &TBuildSettings::RequireSubject),
        FlagMember("require-message", &TBuildSettings::RequireMessage),
        TextMember("subject-prefix", &TBuildSettings::SubjectPrefix),
        FlagMember("bot-trap", &TBuildSettings::BotTrap),
        {"messages-per-hour",
         [](const TJsonValue& V, TBuildSettings& S, const std::string& Where) {
             // Zero is accepted as well, as ReadCount's range starts there.
             S.MessagesPerHour = ReadCount(V, Where, 10000);
         },
         [](const TBuildSettings& S) { return TJsonValue::Number(S.MessagesPerHour); }},
        FlagMember("same-site-only", &TBuildSettings::SameSiteOnly),
        TextMember("site-address", &TBuildSettings::SiteAddress),
        TextMember("sender-address", &TBuildSettings::SenderAddress),
        TextMember("copy-file", &TBuildSettings::CopyFile),
        FlagMember("accessible-form", &TBuildSettings::AccessibleForm),
        TextMember("smtp-host", &TBuildSettings::SmtpHost),
        {"smtp-port",
         [](const TJsonValue& V, TBuildSettings& S, const std::string& Where) {
             // 65535 is the highest TCP port number.
             S.SmtpPort = ReadCount(V, Where, 65535);
         },
         [](const TBuildSettings& S) { return TJsonValue::Number(S.SmtpPort); }},
        FlagMember("smtp-plain-text", &TBuildSettings::SmtpPlainText),
        TextMember("smtp-login", &TBuildSettings::SmtpLogin),
        // The password itself never: the file it is read from instead.
        TextMember("smtp-password-file", &TBuildSettings::SmtpPasswordFile),
        TextMember("smtp-credentials-path", &TBuildSettings::SmtpCredentialsPath),
        TextMember("smtp-ca-file", &TBuildSettings::SmtpCaFile),
    };
    return kMembers;
}

// Checked before the JSON is written because WriteString copies bytes above 0x7F unchanged; a text
// in another encoding would give a document that ParseJson refuses to read back.
void CheckWritable(const std::string& Text, const std::string& Where) {
    if (!IsUtf8(Text)) {
        Refuse(Where, "is not UTF-8 text, which a form file cannot hold");
    }
}

} // namespace

// Checks each value before adding it to the document, so the first text that is not UTF-8 ends the
// work with its key, and for a recipient also its entry number, in the message.
std::string FormFileText(const TBuildSettings& Settings, const std::string& Shown) {
    TJsonValue Document = TJsonValue::EmptyObject();
    Document.Add(kVersionKey, TJsonValue::Number(kFormFileVersion));
    for (const TMember& Member : Members()) {
        TJsonValue Value = Member.Write(Settings);
        const std::string Where = KeyIn(Named(Shown), Member.Key);
        if (Value.Kind == TKind::jkString) {
            CheckWritable(Value.Text, Where);
        }
        // Only the recipients' value has array entries, so for all other members this loop does
        // nothing. It counts on every field of an entry being a text.
        for (std::size_t I = 0; I < Value.Array.size(); ++I) {
            for (const TJsonMember& Field : Value.Array[I].Object) {
                CheckWritable(Field.Value.Text, KeyIn(Where + " entry " + std::to_string(I + 1),
                                                      Field.Key));
            }
        }
        Document.Add(Member.Key, std::move(Value));
    }
    return WriteJson(Document);
}

// Works in three steps: parse the JSON, check the version, then read the members. The settings are
// returned only when every member was accepted, so a caller never gets a half-read form.
TBuildSettings ParseFormFile(const std::string& Text, const std::string& Shown) {
    const std::string File = Named(Shown);
    TJsonValue Document;
    try {
        Document = ParseJson(Text);
    } catch (const TJsonError& Error) {
        throw TFormFileError(File + " is damaged" +
                             (Error.Where().empty() ? "" : " in " + Error.Where()) + ", " +
                             Error.what());
    }
    if (Document.Kind != TKind::jkObject) {
        Refuse(File, "is not a form file: it holds no { } object");
    }
    // The version is looked for on its own, wherever it stands, before any other member is read. A
    // file of another version is then reported as that, and not as one with an unknown key.
    const TJsonMember* Version = nullptr;
    for (const TJsonMember& Member : Document.Object) {
        if (Member.Key == kVersionKey) {
            Version = &Member;
        }
    }
    if (Version == nullptr) {
        Refuse(File, std::string("is not a form file: it has no \"") + kVersionKey + "\"");
    }
    const std::string VersionWhere = KeyIn(File, kVersionKey);
    if (Version->Value.Kind != TKind::jkNumber ||
        Version->Value.Text.find_first_not_of("0123456789") != std::string::npos) {
        Refuse(VersionWhere, "must be the whole number " + std::to_string(kFormFileVersion));
    }
    // Compared as text, so a version of any length needs no conversion that could overflow. "2" is
    // refused here with its number in the message, while "1.0" was already refused above.
    if (Version->Value.Text != std::to_string(kFormFileVersion)) {
        Refuse(VersionWhere, "is " + Version->Value.Text + ": this Brelvanto reads version " +
                                 std::to_string(kFormFileVersion) +
                                 " only; the form was written by another version");
    }

    // Starts from the defaults, which a member left out of the document keeps.
    TBuildSettings Settings;
    for (const TJsonMember& Field : Document.Object) {
        if (Field.Key == kVersionKey) {
            continue;
        }
        const std::string Where = KeyIn(File, Field.Key);
        const TMember* Known = nullptr;
        for (const TMember& Member : Members()) {
            if (Field.Key == Member.Key) {
                Known = &Member;
            }
        }
        if (Known == nullptr) {
            // Reached only for keys the table does not hold, so "smtp-password-file" is read
            // normally, while "smtp-password" gets this message instead of the one about misspelt
            // keys.
            if (Field.Key.find("password") != std::string::npos) {
                Refuse(Where, "a form file never holds a password; keep it in a file of its own");
            }
            Refuse(Where, "is no setting of a form (a misspelt key, or a newer Brelvanto's)");
        }
        Known->Read(Field.Value, Settings, Where);
    }
    return Settings;
}

TBuildSettings ReadFormFile(const std::string& Path) {
    // Closes the file on every way out, including the throws below; a null pointer from a failed
    // fopen is not passed to fclose. Binary mode keeps the bytes as they are on disk.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> File(std::fopen(Path.c_str(), "rb"),
                                                               &std::fclose);
    // Takes the error number as an argument, so errno is read before the message is built, which
    // could change it.
    const auto CannotRead = [&Path](int Error) {
        return TFormFileError("Cannot read form file \"" + Path + "\". " + std::strerror(Error));
    };
    if (!File) {
        throw CannotRead(errno);
    }
    std::string Text;
    char Buffer[65536];
    for (;;) {
        const std::size_t Got = std::fread(Buffer, 1, sizeof Buffer, File.get());
        Text.append(Buffer, Got);
        // Checked after each block, so an oversized file is given up at most one buffer beyond the
        // limit instead of being read into memory whole. The shift turns the limit back into MiB:
        // 16 << 20 bytes are shown as 16.
        if (Text.size() > kFormFileLimit) {
            throw TFormFileError(Named(Path) + " is larger than " +
                                 std::to_string(kFormFileLimit >> 20) +
                                 " MiB, more than any form holds");
        }
        // fread returns less than asked only at the end of the file or on an error, and ferror
        // tells the two apart. A file of exactly 65536 bytes takes a second read, which returns 0.
        if (Got < sizeof Buffer) {
            if (std::ferror(File.get())) {
                throw CannotRead(errno);
            }
            break;
        }
    }
    return ParseFormFile(Text, Path);
}

void WriteFormFile(const std::string& Path, const TBuildSettings& Settings) {
    // The text is complete before WriteWholeFile is called, so a refused setting leaves an
    // existing file untouched.
    WriteWholeFile(Path, FormFileText(Settings, Path));
}

} // namespace brelvanto
