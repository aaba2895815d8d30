/*
 * Writes the protections of a contact form: a hidden field for its page, and PHP lines for its
 * mail script. Each public function looks at its own setting and adds nothing when that protection
 * is off. AppendProtectionFunctions writes the PHP functions and the check appenders write the
 * lines that call them, so both must go into one script, built from the same settings; that script
 * must also define log_line and visitor_address. The trap check only sets $trapped for later parts
 * to act on, while the same-site check and the hourly limit write a refusal on the spot.
 */
#include "Protection.h"

#include "BuildSettings.h"
#include "ErrorPage.h"
#include "Escaping.h"
#include "SiteAddress.h"

#include <optional>
#include <string>

namespace brelvanto {

namespace {

// this_site(): the origin the same-site check takes posts from. With the site's address set,
// that address, in the form SiteOrigin gives; else where the script is served from.
void AppendThisSite(TTextLines& L, const TBuildSettings& S) {
    // When SiteOrigin gives nothing for the address, the script works out its own origin, just as
    // if no address had been set.
    const std::optional<std::string> Site =
        S.SiteAddress.empty() ? std::nullopt : SiteOrigin(S.SiteAddress);
    if (Site) {
        L.push_back("// This site: the address set in Brelvanto, whatever Host the post was sent to, so");
        L.push_back("// that a proxy that rewrites Host, or a page that reaches the server by another name,");
        L.push_back("// changes nothing.");
        L.push_back("function this_site() {");
        // other_site compares this as exact text with what web_origin returns, so the two
        // spellings must agree: lower case, no usual port, nothing after the host and port.
        L.push_back(R"php(    return ")php" + PhpDoubleQuoted(*Site) + R"php(";)php");
        L.push_back("}");
        return;
    }
    L.push_back("// This site: the scheme the script is served by, and the host and port the post was sent");
    L.push_back("// to (Host). A page that reaches the server by another name sends its own Host, and a");
    L.push_back("// proxy sends its own; the site's address, set in Brelvanto, is the cure for both.");
    L.push_back("function this_site() {");
    // Either variable is enough. HTTPS counts unless it is empty or off, and REQUEST_SCHEME covers
    // a server that sets only that one.
    L.push_back("    $https = ((isset($_SERVER['HTTPS']) && $_SERVER['HTTPS'] !== '' && strtolower($_SERVER['HTTPS']) !== 'off') || (isset($_SERVER['REQUEST_SCHEME']) && strtolower($_SERVER['REQUEST_SCHEME']) === 'https'));");
    L.push_back("    if (!isset($_SERVER['HTTP_HOST']) || !is_string($_SERVER['HTTP_HOST'])) {");
    L.push_back("        return null;");
    L.push_back("    }");
    L.push_back("    $host = $_SERVER['HTTP_HOST'];");
    L.push_back("    // A Host without a port is on the port the server took the post on: Debian's nginx");
    L.push_back("    // passes Host so, without the port the visitor's browser sent.");
    // Digits after the last colon are a port. An IPv6 host without one ends in a bracket, as in
    // [2001:db8::1], so its own colons are not mistaken for a port.
    L.push_back(R"php(    if (preg_match('/:[0-9]+$/', $host) !== 1 && isset($_SERVER['SERVER_PORT']) && preg_match('/^[0-9]+$/', (string) $_SERVER['SERVER_PORT']) === 1) {)php");
    L.push_back(R"php(        $host .= ":" . $_SERVER['SERVER_PORT'];)php");
    L.push_back("    }");
    L.push_back(R"php(    return web_origin(($https ? "https://" : "http://") . $host);)php");
    L.push_back("}");
}

} // namespace

// The page and the script must be built with the same setting and the same kTrapFieldName, because
// AppendTrapCheck counts a post without the field as caught. Autocomplete is off so that a
// browser's own form filling does not put a value in and get a person's post caught.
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
        L.push_back("// The origin a URL names, written as a browser writes it in an Origin header: scheme, host");
        L.push_back("// and port in lower case, the scheme's own port left out; null when it names none.");
        L.push_back("function web_origin($url) {");
        // parse_url gives false for a URL it cannot take apart, and no scheme or host for a bare
        // word such as null. Both end as null here.
        L.push_back("    $parts = (is_string($url) ? @parse_url($url) : false);");
        L.push_back("    if (!is_array($parts) || !isset($parts['scheme'], $parts['host']) || isset($parts['user'])) {");
        L.push_back("        return null;");
        L.push_back("    }");
        L.push_back("    $scheme = strtolower($parts['scheme']);");
        L.push_back("    if ($scheme !== 'http' && $scheme !== 'https') {");
        L.push_back("        return null;");
        L.push_back("    }");
        L.push_back("    $usual = ($scheme === 'https' ? 443 : 80);");
        L.push_back("    $port = (isset($parts['port']) ? (int) $parts['port'] : $usual);");
        L.push_back(R"php(    return $scheme . "://" . strtolower(rtrim($parts['host'], '.')) . ($port === $usual ? "" : ":" . $port);)php");
        L.push_back("}");
        L.push_back("// A value a request brought, fit for one line of the log.");
        L.push_back("function log_text($text) {");
        // Each byte outside printable ASCII becomes a question mark, so a header value cannot
        // start a second log line. null, which this_site gives without a usable Host, reads as
        // unknown.
        L.push_back(R"php(    return ($text === null ? "unknown" : substr((string) preg_replace('/[^\x20-\x7E]/', '?', $text), 0, 200));)php");
        L.push_back("}");
        AppendThisSite(L, S);
        L.push_back("// Whether the page that sent the post, named by its Origin or else its Referer, is on");
        L.push_back(R"php(// another site than this one: another scheme, host or port. "null", the origin of a)php");
        L.push_back("// sandboxed frame or of a no-referrer page, names none and counts as another site. A post");
        L.push_back("// with neither header is let through, for the other checks to judge. Gives null, or what");
        L.push_back("// the log says of the post.");
        L.push_back("function other_site() {");
        // An Origin header decides alone: when it is there, the Referer is not looked at, even if
        // the Origin names no site.
        L.push_back("    if (isset($_SERVER['HTTP_ORIGIN'])) {");
        L.push_back("        $from = $_SERVER['HTTP_ORIGIN'];");
        L.push_back("    } elseif (isset($_SERVER['HTTP_REFERER'])) {");
        L.push_back("        $from = $_SERVER['HTTP_REFERER'];");
        L.push_back("    } else {");
        L.push_back("        return null;");
        L.push_back("    }");
        L.push_back("    $site = this_site();");
        // When this_site gives null nothing can match, so a post that names its page is then
        // refused, not let through.
        L.push_back("    if ($site !== null && web_origin($from) === $site) {");
        L.push_back("        return null;");
        L.push_back("    }");
        L.push_back(R"php(    return "it came from " . log_text($from) . ", and this site is " . log_text($site);)php");
        L.push_back("}");
    }
    // count_post relies on this bound: with a limit of at least 1, the list of times it ends with
    // is never empty.
    if (S.MessagesPerHour > 0) {
        L.push_back("// Whom the hourly limit counts: an IPv4 address, or the /64 network of an IPv6 one, since");
        L.push_back("// one IPv6 host is given a whole /64 and can post from as many addresses as it likes.");
        L.push_back("function visitor_key($address) {");
        L.push_back(R"php(    if (strpos($address, ":") === false) {)php");
        L.push_back("        return $address;");
        L.push_back("    }");
        // inet_pton gives 16 bytes; the first eight are kept and the rest set to zero, so
        // 2001:db8:1:2:3:4:5:6 becomes 2001:db8:1:2::/64. The address comes from visitor_address,
        // which has already parsed it.
        L.push_back(R"php(    return inet_ntop(substr(inet_pton($address), 0, 8) . "\0\0\0\0\0\0\0\0") . "/64";)php");
        L.push_back("}");
        L.push_back("// The account PHP runs as, without the posix functions some hosts lack: the owner of a");
        L.push_back("// file it has just made.");
        L.push_back("function own_account() {");
        L.push_back("    if (function_exists('posix_geteuid')) {");
        L.push_back("        return posix_geteuid();");
        L.push_back("    }");
        L.push_back("    $probe = (function_exists('tmpfile') ? @tmpfile() : false);");
        L.push_back("    if ($probe === false) {");
        // -1 equals no file's owner, so when the account cannot be found out, a counts folder that
        // already exists is refused.
        L.push_back("        return -1;");
        L.push_back("    }");
        // The owner is read before fclose, which deletes the temporary file.
        L.push_back("    $info = fstat($probe);");
        L.push_back("    fclose($probe);");
        L.push_back("    return $info['uid'];");
        L.push_back("}");
        L.push_back("// Counts this post for the visitor when it is under the limit. Each visitor has a file of");
        L.push_back("// their own, the times of their messages in the last hour, so a post reads and writes");
        L.push_back("// nothing of other visitors'. The files are kept in a folder of this script's own, named");
        L.push_back("// after its path so that two forms on one server count apart. Its name can be guessed, so");
        L.push_back("// it is used only when it is a folder, not a link, made by this account and closed to all");
        L.push_back("// others: no other account of the server can read, forge or lock the counts. A count is");
        L.push_back("// replaced through a new file and rename, under a lock on a file beside it, so that a");
        L.push_back("// request killed halfway leaves it whole; a lock held for two seconds is given up on.");
        L.push_back("// Times in the future are not believed. Gives whether the visitor is over the limit and");
        L.push_back("// the oldest time counted, or why the counts cannot be used.");
        // Gives a string with the reason when the counts cannot be used, else an array of the
        // verdict and the oldest time. over_hourly_limit tells the two apart with is_string.
        L.push_back("function count_post($limit, $visitor, $now) {");
        L.push_back(R"php(    $folder = sys_get_temp_dir() . "/brelvanto-" . sha1(__FILE__);)php");
        // mkdir fails when the folder is already there, as it is after the first post, and also
        // when it cannot be made. Only then does the folder need examining, since one made just
        // now belongs to this account and has mode 0700 at most.
        L.push_back("    if (!@mkdir($folder, 0700)) {");
        L.push_back("        clearstatcache();");
        // lstat describes a link itself, where stat would describe the folder it points to and
        // hide the link.
        L.push_back("        $info = @lstat($folder);");
        L.push_back("        if ($info === false) {");
        L.push_back("            $error = error_get_last();");
        L.push_back(R"php(            return "the counts folder $folder cannot be used (" . ($error ? $error["message"] : "it cannot be made") . ")";)php");
        L.push_back("        }");
        // 0170000 picks the file type out of the mode, and 0040000 is a folder. The test after it
        // uses 0077, the rights of group and others: mode 0700 passes, 0750 does not.
        L.push_back("        if (($info['mode'] & 0170000) !== 0040000) {");
        L.push_back(R"php(            return "the counts folder $folder cannot be used (it is a link or a file, not a folder)";)php");
        L.push_back("        }");
        L.push_back("        if ($info['uid'] !== own_account() || ($info['mode'] & 0077) !== 0) {");
        L.push_back(R"php(            return "the counts folder $folder cannot be used (another account made it, or can open it)";)php");
        L.push_back("        }");
        L.push_back("    }");
        L.push_back("    if (!function_exists('flock')) {");
        L.push_back(R"php(        return "the counts folder $folder cannot be used (PHP has flock disabled)";)php");
        L.push_back("    }");
        L.push_back("    // The files go in 256 folders by the first two digits of their name, so that pruning one");
        L.push_back("    // of them lists a 256th of the store.");
        L.push_back("    $name = sha1($visitor);");
        L.push_back(R"php(    $shard = $folder . "/" . substr($name, 0, 2);)php");
        // The result is not looked at, because the folder is usually there already. If it is
        // missing after this, the lock file does not open, and that is reported.
        L.push_back("    @mkdir($shard, 0700);");
        L.push_back(R"php(    $count = $shard . "/" . $name;)php");
        // Mode c creates the file but does not empty one that exists. The lock is not taken on the
        // count itself because rename puts a new file in its place, and a request waiting on the
        // old one would then hold a lock on a file no longer in use.
        L.push_back(R"php(    $lock = @fopen($count . ".lock", "c");)php");
        L.push_back("    if ($lock === false) {");
        L.push_back(R"php(        return "the counts folder $folder cannot be used (its lock file does not open)";)php");
        L.push_back("    }");
        L.push_back("    $waited = 0;");
        // LOCK_NB makes flock return at once, so the loop can give up: 200 waits of 10000
        // microseconds are the two seconds.
        L.push_back("    while (!flock($lock, LOCK_EX | LOCK_NB)) {");
        L.push_back("        if ($waited === 200) {");
        L.push_back("            fclose($lock);");
        L.push_back(R"php(            return "the counts folder $folder cannot be used (the count stayed locked for two seconds)";)php");
        L.push_back("        }");
        L.push_back("        usleep(10000);");
        L.push_back("        $waited++;");
        L.push_back("    }");
        // Has to be asked before the count is written, which would make every visitor look known
        // and stop the pruning below.
        L.push_back("    $known = file_exists($count);");
        L.push_back("    $times = array();");
        // A ten-digit time and its line end take 11 bytes, so with a limit of 5 the five lines are
        // 55 bytes and the 72 read here cover them. A missing count reads as one empty piece,
        // which the pattern rejects.
        L.push_back(R"php(    foreach (explode("\n", (string) @file_get_contents($count, false, null, 0, 12 * ($limit + 1))) as $time) {)php");
        // At $now = 10000 the times 6401 to 10000 count; 6400 is exactly 3600 seconds old and
        // drops out.
        L.push_back("        if (preg_match('/^[0-9]{1,12}$/', $time) === 1 && $time <= $now && ($now - $time) < 3600) {");
        L.push_back("            $times[] = (int) $time;");
        L.push_back("        }");
        L.push_back("    }");
        // With a limit of 5 and four times left, this post is added as the fifth and passes; the
        // next one finds five and is over. A refused post is not added, so trying again does not
        // lengthen the wait.
        L.push_back("    $over = (count($times) >= $limit);");
        L.push_back("    if (!$over) {");
        L.push_back("        $times[] = $now;");
        L.push_back("    }");
        L.push_back("    $times = array_slice($times, -$limit);");
        L.push_back(R"php(    $text = implode("\n", $times) . "\n";)php");
        // rename runs only when every byte was written, so on a full disk the old count stays in
        // place and not a cut-off new one.
        L.push_back(R"php(    $written = (@file_put_contents($count . ".new", $text) === strlen($text) && @rename($count . ".new", $count));)php");
        L.push_back("    flock($lock, LOCK_UN);");
        L.push_back("    fclose($lock);");
        L.push_back("    // Only a visitor new to the store makes it grow, so a new visitor's post prunes: the files");
        L.push_back("    // of visitors not seen for an hour go from the folder its own is in. The store then holds");
        L.push_back("    // about one hour's visitors, and a post of a known visitor lists nothing.");
        L.push_back("    if (!$known && function_exists('glob')) {");
        // The list goes by lock files, since a lock can stand without a count when the write
        // failed. Cutting the five characters of .lock gives the count's name.
        L.push_back(R"php(        foreach (glob($shard . "/*.lock") ?: array() as $stale) {)php");
        L.push_back("            $old = substr($stale, 0, -5);");
        // Opening an existing lock file does not change its time, so a steady visitor's lock can
        // be hours old while the count is fresh. Both have to be over an hour old before they go.
        L.push_back("            if (@filemtime($stale) < $now - 3600 && (!file_exists($old) || @filemtime($old) < $now - 3600)) {");
        L.push_back("                @unlink($old);");
        L.push_back("                @unlink($stale);");
        L.push_back("            }");
        L.push_back("        }");
        L.push_back("    }");
        L.push_back("    if (!$written) {");
        L.push_back(R"php(        return "the counts folder $folder cannot be used (it takes no more)";)php");
        L.push_back("    }");
        // min() has something to work on: either this post was just added, or at least $limit
        // times were found.
        L.push_back("    return array($over, min($times));");
        L.push_back("}");
        L.push_back("// At most $limit mails in any rolling hour from one visitor, posts the trap caught");
        L.push_back("// included, so that a bot over the limit gets the page a person gets. A message is");
        L.push_back("// counted before it is sent, so posts that arrive together never send more than the limit");
        L.push_back("// between them. When the counts cannot be used the limit is off for this message, and the");
        L.push_back("// log says so.");
        // $retry_after is set only when the counts could be used. That covers each result of true,
        // the only one after which the caller reads it.
        L.push_back("function over_hourly_limit($limit, &$retry_after) {");
        L.push_back("    $now = time();");
        L.push_back("    $counted = count_post($limit, visitor_key(visitor_address()), $now);");
        L.push_back("    if (is_string($counted)) {");
        L.push_back(R"php(        log_line("Contact form: $counted, so the hourly limit is off for this message");)php");
        L.push_back("        return false;");
        L.push_back("    }");
        // With the oldest time at 1000 and now at 1900 this gives 2700, the seconds until that
        // message leaves the hour and makes room for another.
        L.push_back("    $retry_after = max(1, $counted[1] + 3600 - $now);");
        L.push_back("    return $counted[0];");
        L.push_back("}");
    }
}

void AppendTrapCheck(TTextLines& L, const TBuildSettings& S) {
    if (!S.BotTrap) {
        return;
    }
    L.push_back(std::string("// The bot trap: people never meet the field ") + kTrapFieldName +
                ", bots fill in every field. A post");
    L.push_back("// without it, or with anything in it, is a bot's. It is judged like any other post, and");
    L.push_back("// counted, and gets the very page a person's post of the same fields would get; only");
    L.push_back("// then is it dropped, so the bot learns nothing. Nothing is sent, kept or looked up for");
    L.push_back("// it. Anything but a post (someone opening the script's address) is no bot's.");
    // A browser posts an untouched text field as an empty string, so a person's post has the field
    // and it equals ''. The strict comparison also catches a field sent as an array.
    L.push_back(std::string(R"php($trapped = (isset($_SERVER['REQUEST_METHOD']) && $_SERVER['REQUEST_METHOD'] === 'POST' && (!isset($_POST[')php") +
                kTrapFieldName + R"php(']) || $_POST[')php" + kTrapFieldName + R"php('] !== ''));)php");
}

void AppendSameSiteCheck(TTextLines& L, const TBuildSettings& S) {
    if (!S.SameSiteOnly) {
        return;
    }
    L.push_back("// Only posts from this site's own pages: a page elsewhere cannot send the form from a");
    L.push_back("// visitor's browser. The owner finds each refusal in the log, and so learns of a proxy");
    L.push_back("// that hides the site's address.");
    // The result serves as both verdict and text: null lets the post go on, and anything else is
    // the reason the log line quotes.
    L.push_back("$other_site = other_site();");
    L.push_back("if ($other_site !== null) {");
    // Logged before the refusal, since lines after the refusal are not reached.
    L.push_back(R"php(    log_line("Contact form: a post from another site was refused: $other_site");)php");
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
    // The same bound as in AppendProtectionFunctions, so the call is never written into a script
    // that lacks the function.
    if (S.MessagesPerHour <= 0) {
        return;
    }
    const std::string Call = "over_hourly_limit(" + std::to_string(S.MessagesPerHour) + ", $retry_after)";
    L.push_back("// The hourly limit for the visitor.");
    L.push_back("if (" + Call + ") {");
    // The call in the condition has filled $retry_after by now. The header has to be set before
    // the refusal's lines, which write the page.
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
