#pragma once

namespace brelvanto {

struct TCommandLine;

// brelvanto-build --try: builds into a trial folder and serves the form until SIGINT or
// SIGTERM, printing the page's address, each caught mail decoded, each log line and each
// record of the kept copy on standard output. This program, run in its catch mode, is PHP's
// sendmail. Returns the exit code.
int RunTrial(const TCommandLine& Command);

} // namespace brelvanto
