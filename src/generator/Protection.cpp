#include "Protection.h"

#include "BuildSettings.h"
#include "ErrorPage.h"

#include <string>

namespace brelvanto {

void AppendTrapField(TTextLines& L, const TBuildSettings& S) {
    if (!S.BotTrap) {
        return;
    }
    // Off-screen rather than display:none, which some bots look for; hidden from screen
    // readers and out of the Tab order. The label is for the rare visitor whose browser shows
    // no styles at all.
    L.push_back(
        std::string(
            R"html(<div style="position: absolute; left: -10000px; top: auto; width: 1px; height: 1px; overflow: hidden;" aria-hidden="true"><label>Leave this field empty <input type="text" name=")html") +
        kTrapFieldName + R"html(" value="" tabindex="-1" autocomplete="off"></label></div>)html");
}

void AppendProtectionFunctions(TTextLines& L, const TBuildSettings& S) {
    if (S.SameSiteOnly) {
        L.push_back("// Whether the page that sent the post, named by its Origin or else its Referer, is on");
        L.push_back(R"php(// another host than this script. "null", the origin of a sandboxed frame or of a)php");
        L.push_back("// no-referrer page, names no host and counts as another site. A post with neither");
        L.push_back("// header is let through, for the other checks to judge.");
        L.push_back("function from_other_site() {");
        L.push_back("    if (isset($_SERVER['HTTP_ORIGIN'])) {");
        L.push_back("        $from = $_SERVER['HTTP_ORIGIN'];");
        L.push_back("    } elseif (isset($_SERVER['HTTP_REFERER'])) {");
        L.push_back("        $from = $_SERVER['HTTP_REFERER'];");
        L.push_back("    } else {");
        L.push_back("        return false;");
        L.push_back("    }");
        L.push_back("    $from_host = parse_url($from, PHP_URL_HOST);");
        L.push_back(
            R"php(    $host = (isset($_SERVER['HTTP_HOST']) ? preg_replace('/:[0-9]*$/', '', $_SERVER['HTTP_HOST']) : '');)php");
        L.push_back(
            R"php(    return (!is_string($from_host) || strtolower(rtrim($from_host, '.')) !== strtolower(rtrim($host, '.')));)php");
        L.push_back("}");
    }
    if (S.MessagesPerHour > 0) {
        L.push_back("// At most $limit mails in any rolling hour from one visitor address. The counts live in");
        L.push_back("// one small file per script, named after the script's path so that two forms on one");
        L.push_back("// server count apart: a line per message of the last hour, its time and the address.");
        L.push_back("// The lock makes posts that arrive together count one after the other, and a message");
        L.push_back("// is counted before it is sent, so together they never send more than the limit. When");
        L.push_back("// the file cannot be used the limit is off for this message, and the log says so.");
        L.push_back("function over_hourly_limit($limit, &$retry_after) {");
        L.push_back("    $path = sys_get_temp_dir() . '/brelvanto-' . sha1(__FILE__) . '.counts';");
        L.push_back("    $visitor = (isset($_SERVER['REMOTE_ADDR']) ? $_SERVER['REMOTE_ADDR'] : '');");
        L.push_back("    $now = time();");
        L.push_back("    $oldest = $now;");
        L.push_back("    $over = false;");
        L.push_back("    $counted = false;");
        L.push_back("    // The file holds visitors' addresses: readable by this account alone.");
        L.push_back("    $umask = umask(077);");
        L.push_back("    $file = @fopen($path, 'c+');");
        L.push_back("    umask($umask);");
        L.push_back("    if ($file !== false && @flock($file, LOCK_EX)) {");
        L.push_back("        $recent = array();");
        L.push_back("        $mine = 0;");
        L.push_back("        while (($line = fgets($file)) !== false) {");
        L.push_back(
            R"php(            if (preg_match('/^([0-9]+) (.*)$/', rtrim($line, "\n"), $match) === 1 && ($now - (int) $match[1]) < 3600) {)php");
        L.push_back(R"php(                $recent[] = $match[1] . ' ' . $match[2] . "\n";)php");
        L.push_back("                if ($match[2] === $visitor) {");
        L.push_back("                    $mine++;");
        L.push_back("                    $oldest = min($oldest, (int) $match[1]);");
        L.push_back("                }");
        L.push_back("            }");
        L.push_back("        }");
        L.push_back("        if ($mine >= $limit) {");
        L.push_back("            $over = true;");
        L.push_back("        } else {");
        L.push_back(R"php(            $recent[] = $now . ' ' . $visitor . "\n";)php");
        L.push_back("        }");
        L.push_back("        $text = implode('', $recent);");
        L.push_back(
            "        $counted = (@ftruncate($file, 0) && @rewind($file) && @fwrite($file, $text) === "
            "strlen($text) && @fflush($file));");
        L.push_back("        flock($file, LOCK_UN);");
        L.push_back("    }");
        L.push_back("    if ($file !== false) {");
        L.push_back("        fclose($file);");
        L.push_back("    }");
        L.push_back("    if (!$counted && !$over) {");
        L.push_back(
            R"php(        error_log("Contact form: the counts file $path cannot be used, so the hourly limit is off for this message");)php");
        L.push_back("    }");
        L.push_back("    $retry_after = max(1, $oldest + 3600 - $now);");
        L.push_back("    return $over;");
        L.push_back("}");
    }
}

void AppendTrapCheck(TTextLines& L, const TBuildSettings& S) {
    if (!S.BotTrap) {
        return;
    }
    L.push_back(std::string("// The bot trap: people never meet the field ") + kTrapFieldName +
                ", bots fill in every field. A post");
    L.push_back("// without it, or with anything in it, is a bot's: it gets the confirmation page as if");
    L.push_back("// sent, so the bot learns nothing, and nothing is sent or kept. Anything but a post");
    L.push_back("// (someone opening the script's address) gets the error page, as without the trap.");
    L.push_back(std::string(R"php($trapped = (isset($_SERVER['REQUEST_METHOD']) && $_SERVER['REQUEST_METHOD'] === 'POST' && (!isset($_POST[')php") +
                kTrapFieldName + R"php(']) || $_POST[')php" + kTrapFieldName + R"php('] !== ''));)php");
}

void AppendSameSiteCheck(TTextLines& L, const TBuildSettings& S) {
    if (!S.SameSiteOnly) {
        return;
    }
    L.push_back("// Only posts from this site's own pages: a page elsewhere cannot send the form from a");
    L.push_back("// visitor's browser.");
    L.push_back(S.BotTrap ? "if (!$trapped && from_other_site()) {" : "if (from_other_site()) {");
    AppendRefusal(L, S,
                  {"403", "This form only takes messages sent from its own web site.",
                   "Please send your message from the contact page of this site.",
                   "This form takes messages only from its own web site, and yours came from a "
                   "page somewhere else.",
                   "Please open the contact page of this web site and send your message from "
                   "there."});
    L.push_back("}");
}

void AppendFloodLimit(TTextLines& L, const TBuildSettings& S) {
    if (S.MessagesPerHour <= 0) {
        return;
    }
    const std::string Call = "over_hourly_limit(" + std::to_string(S.MessagesPerHour) + ", $retry_after)";
    L.push_back(S.BotTrap ? "// The hourly limit; a post the trap caught sends nothing and is not counted."
                          : "// The hourly limit for the visitor's address.");
    L.push_back(S.BotTrap ? "if (!$trapped && " + Call + ") {" : "if (" + Call + ") {");
    L.push_back("    header('Retry-After: ' . $retry_after);");
    AppendRefusal(L, S,
                  {"429", "Too many messages came from your address in the last hour.",
                   "Please try again later.",
                   "This form takes only a few messages an hour from one network address, and "
                   "that many have come from yours.",
                   "Please wait an hour, then send your message again."});
    L.push_back("}");
}

} // namespace brelvanto
