#include "MailCatcher.h"
#include "Startup.h"

#include <iostream>
#include <string_view>

int main(int Argc, char** Argv) {
    // PHP's sendmail for a tried form is this program itself (see TForm1::SetMailCatcher);
    // it stores the message and ends before any window is made.
    if (Argc >= 3 && std::string_view(Argv[1]) == brelvanto::kCatchMailOption) {
        return brelvanto::CatchMail(Argv[2], std::cin, std::cerr);
    }
    return brelvanto::RunApplication(Argc, Argv);
}
