#include "CaughtMail.h"

// GMime (and GLib beneath it) is kept to this one file, away from Qt's headers, whose
// "signals" macro GLib's headers would trip over.
#include <gmime/gmime.h>

#include <memory>
#include <mutex>

namespace brelvanto {

namespace {

struct TUnref {
    void operator()(gpointer Object) const { g_object_unref(Object); }
};
template <class T> using TOwned = std::unique_ptr<T, TUnref>;

std::string TakeText(char* Text) {
    if (Text == nullptr) {
        return {};
    }
    std::string Result(Text);
    g_free(Text);
    return Result;
}

// GMime joins adjacent base64 encoded-words of one charset into one before decoding, for
// senders that split a character across words; a word ending in padding ("IA==") then swallows
// the word after it, and a subject ending in an emoji loses it. Each word here goes to GMime on
// its own, as RFC 2047 wants it read (every word holds whole characters), and the blanks
// between two words are dropped.
std::string DecodeHeaderText(const std::string& Raw) {
    std::string Unfolded;
    for (char C : Raw) {
        if (C != '\r' && C != '\n') {
            Unfolded += C;
        }
    }
    std::string Result;
    std::string Blanks;
    bool AfterWord = false;
    size_t At = 0;
    while (At < Unfolded.size()) {
        const size_t Start = Unfolded.find("=?", At);
        size_t End = std::string::npos;
        if (Start != std::string::npos) {
            // =?charset?encoding?text?= : the third '?' is followed by the text's end "?=".
            const size_t Second = Unfolded.find('?', Start + 2);
            const size_t Third =
                Second == std::string::npos ? Second : Unfolded.find('?', Second + 1);
            End = Third == std::string::npos ? Third : Unfolded.find("?=", Third + 1);
        }
        if (End == std::string::npos) {
            Result += TakeText(g_mime_utils_header_decode_text(nullptr, Unfolded.c_str() + At));
            break;
        }
        const std::string Between = Unfolded.substr(At, Start - At);
        const bool OnlyBlanks = Between.find_first_not_of(" \t") == std::string::npos;
        if (!(AfterWord && OnlyBlanks)) {
            Result += TakeText(g_mime_utils_header_decode_text(nullptr, Between.c_str()));
        }
        const std::string Word = Unfolded.substr(Start, End + 2 - Start);
        Result += TakeText(g_mime_utils_header_decode_text(nullptr, Word.c_str()));
        AfterWord = true;
        At = End + 2;
    }
    return Result;
}

const char* RawHeader(GMimeMessage* Message, const char* Name) {
    GMimeHeaderList* Headers = g_mime_object_get_header_list(GMIME_OBJECT(Message));
    GMimeHeader* Header = g_mime_header_list_get_header(Headers, Name);
    return Header == nullptr ? nullptr : g_mime_header_get_raw_value(Header);
}

std::string HeaderText(GMimeMessage* Message, const char* Name) {
    const char* Raw = RawHeader(Message, Name);
    if (Raw == nullptr) {
        return {};
    }
    std::string Text = DecodeHeaderText(Raw);
    const size_t First = Text.find_first_not_of(" \t");
    return First == std::string::npos ? std::string() : Text.substr(First);
}

// Addresses as a mail client shows them: names as typed, quotes only where needed. The
// decoded text is parsed again (GMime takes UTF-8 in headers), so that no name depends on
// GMime's own reading of the encoded-words.
std::string AddressText(GMimeMessage* Message, const char* Name) {
    const std::string Text = HeaderText(Message, Name);
    if (Text.empty()) {
        return Text;
    }
    InternetAddressList* List = internet_address_list_parse(nullptr, Text.c_str());
    if (List == nullptr) {
        return Text;
    }
    std::string Shown;
    if (internet_address_list_length(List) > 0) {
        Shown = TakeText(internet_address_list_to_string(List, nullptr, FALSE));
    }
    g_object_unref(List);
    return Shown.empty() ? Text : Shown;
}

std::string BodyText(GMimeMessage* Message) {
    GMimeObject* Body = g_mime_message_get_body(Message);
    if (Body == nullptr || !GMIME_IS_TEXT_PART(Body)) {
        return {};
    }
    // Undoes quoted-printable or base64 and converts the part's charset to UTF-8; the lines
    // end in "\n", as text does on this system.
    const std::string Text = TakeText(g_mime_text_part_get_text(GMIME_TEXT_PART(Body)));
    std::string Lines;
    Lines.reserve(Text.size());
    for (size_t I = 0; I < Text.size(); ++I) {
        if (!(Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n')) {
            Lines += Text[I];
        }
    }
    return Lines;
}

} // namespace

TCaughtMail ReadCaughtMail(const std::string& Raw) {
    static std::once_flag Initialised;
    std::call_once(Initialised, [] { g_mime_init(); });

    TCaughtMail Mail;
    Mail.Raw = Raw;
    TOwned<GMimeStream> Stream(
        g_mime_stream_mem_new_with_buffer(Raw.data(), static_cast<size_t>(Raw.size())));
    TOwned<GMimeParser> Parser(g_mime_parser_new_with_stream(Stream.get()));
    TOwned<GMimeMessage> Message(g_mime_parser_construct_message(Parser.get(), nullptr));
    if (!Message) {
        return Mail;
    }
    Mail.From = AddressText(Message.get(), "From");
    Mail.To = AddressText(Message.get(), "To");
    Mail.ReplyTo = AddressText(Message.get(), "Reply-To");
    Mail.Subject = HeaderText(Message.get(), "Subject");
    if (GDateTime* Date = g_mime_message_get_date(Message.get())) {
        Mail.Date = TakeText(g_date_time_format(Date, "%a, %d %b %Y %H:%M:%S %z"));
    }
    Mail.Body = BodyText(Message.get());
    return Mail;
}

} // namespace brelvanto
