#pragma once

#include <QString>

namespace brelvanto {

// PHP's command-line interpreter, which serves a tried form with its built-in server.
struct TPhpInterpreter {
    QString Program; // the full path of php; empty when it cannot be used
    QString Problem; // why it cannot be used, in one message naming the package to install
};

inline constexpr int kLowestPhpVersionId = 80000; // PHP 8.0

// Looks for `php` on PATH and asks it its version. Starts no process when there is none.
TPhpInterpreter FindPhpInterpreter();

} // namespace brelvanto
