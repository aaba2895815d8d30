#include "Protection.h"

#include "ErrorPage.h"

#include <string>

namespace brelvanto {

namespace {

// The error page with a reason and advice of its own, for the refusals that end the script early.
void AppendRefusalPage(TTextLines& L, const char* Status, const char* Reason, const char* Advice) {
    L.push_back(std::string("  http_response_code(") + Status + ");");
    L.push_back("?>");
    AppendErrorPageTop(L);
    L.push_back(std::string("\t\t\t<font color=\"#FF0000\">") + Reason + "</font><br>");
    L.push_back(std::string("\t\t\t") + Advice);
    AppendErrorPageBottom(L);
    L.push_back("<?php");
    L.push_back("  exit;");
    L.push_back("}");
}

} // namespace

void AppendTrapField(TTextLines& L, const TBuildSettings& S) {
    if (!S.BotTrap) {
        return;
    }
    // Off-screen rather than display:none, which some bots look for; hidden from screen
    // readers and out of the Tab order. The label is for the rare visitor whose browser shows
    // no styles at all.
    L.push_back(std::string("<div style=\"position: absolute; left: -10000px; top: auto; "
                            "width: 1px; height: 1px; overflow: hidden;\" aria-hidden=\"true\">"
                            "<label>Leave this field empty <input type=\"text\" name=\"") +
                kTrapFieldName +
                "\" value=\"\" tabindex=\"-1\" autocomplete=\"off\"></label></div>");
}

void AppendEarlyChecks(TTextLines& L, const TBuildSettings& S) {
    if (S.BotTrap) {
        // A post without the field, or with anything in it, comes from a bot. Anything but a
        // post (someone opening the script's address) gets the error page, as without the trap.
        L.push_back(std::string("$trapped = isset($_SERVER['REQUEST_METHOD']) && "
                                "$_SERVER['REQUEST_METHOD'] === 'POST' && (!isset($_POST['") +
                    kTrapFieldName + "']) || $_POST['" + kTrapFieldName + "'] !== '');");
    }
    if (S.SameSiteOnly) {
        // The page that sent the post, by Origin or else Referer, must be on this site's host;
        // "null", an origin a page can hide behind, names no host and is refused. A post with
        // neither header is let through.
        L.push_back("$site_from = isset($_SERVER['HTTP_ORIGIN']) ? $_SERVER['HTTP_ORIGIN'] : "
                    "(isset($_SERVER['HTTP_REFERER']) ? $_SERVER['HTTP_REFERER'] : null);");
        L.push_back("if ($site_from !== null) {");
        L.push_back("  $site_from_host = parse_url($site_from, PHP_URL_HOST);");
        L.push_back("  $site_host = isset($_SERVER['HTTP_HOST']) ? "
                    "preg_replace('/:[0-9]*$/', '', $_SERVER['HTTP_HOST']) : '';");
        L.push_back("  $other_site = !is_string($site_from_host) || "
                    "strtolower(rtrim($site_from_host, '.')) !== strtolower(rtrim($site_host, "
                    "'.'));");
        L.push_back("} else {");
        L.push_back("  $other_site = false;");
        L.push_back("}");
        L.push_back(S.BotTrap ? "if (!$trapped && $other_site) {" : "if ($other_site) {");
        AppendRefusalPage(L, "403", "This form only takes messages sent from its own web site.",
                          "Please send your message from the contact page of this site.");
    }
}

std::string SendingCondition(const TBuildSettings& S, const std::string& Pieces) {
    if (!S.BotTrap) {
        return "if (" + Pieces + ") {";
    }
    return "if ($trapped || (" + Pieces + ")) {";
}

void AppendFloodLimit(TTextLines& L, const TBuildSettings& S) {
    if (S.MessagesPerHour <= 0) {
        return;
    }
    // One counts file per script, named after the script's path, so that two forms on one
    // server count apart. A line per message sent in the last hour: its time and the visitor's
    // address. The lock makes parallel posts count one after the other; a message is counted
    // before it is sent, so they can never send more than the limit between them.
    const std::string Limit = std::to_string(S.MessagesPerHour);
    // A trapped post sends nothing and is not counted.
    const std::string In = S.BotTrap ? "  " : "";
    const auto Add = [&L, &In](const std::string& Line) { L.push_back(In + Line); };
    L.push_back("$over_limit = false;");
    if (S.BotTrap) {
        L.push_back("if (!$trapped) {");
    }
    Add("$flood_path = sys_get_temp_dir() . '/brelvanto-' . sha1(__FILE__) . '.counts';");
    Add("$flood_visitor = isset($_SERVER['REMOTE_ADDR']) ? $_SERVER['REMOTE_ADDR'] : '';");
    Add("$flood_now = time();");
    Add("$flood_ok = false;");
    // The file holds visitors' addresses: readable by this account alone.
    Add("$flood_umask = umask(077);");
    Add("$flood_file = @fopen($flood_path, 'c+');");
    Add("umask($flood_umask);");
    Add("if ($flood_file !== false && @flock($flood_file, LOCK_EX)) {");
    Add("  $flood_recent = array();");
    Add("  $flood_oldest = $flood_now;");
    Add("  $flood_mine = 0;");
    Add("  while (($flood_line = fgets($flood_file)) !== false) {");
    Add("    if (preg_match('/^([0-9]+) (.*)$/', rtrim($flood_line, \"\\n\"), $flood_match) && "
        "$flood_now - (int)$flood_match[1] < 3600) {");
    Add("      $flood_recent[] = $flood_match[1] . ' ' . $flood_match[2] . \"\\n\";");
    Add("      if ($flood_match[2] === $flood_visitor) {");
    Add("        $flood_mine++;");
    Add("        $flood_oldest = min($flood_oldest, (int)$flood_match[1]);");
    Add("      }");
    Add("    }");
    Add("  }");
    Add("  if ($flood_mine >= " + Limit + ") {");
    Add("    $over_limit = true;");
    Add("  } else {");
    Add("    $flood_recent[] = $flood_now . ' ' . $flood_visitor . \"\\n\";");
    Add("  }");
    Add("  $flood_text = implode('', $flood_recent);");
    Add("  $flood_ok = @ftruncate($flood_file, 0) && @rewind($flood_file) && "
        "@fwrite($flood_file, $flood_text) === strlen($flood_text) && @fflush($flood_file);");
    Add("  flock($flood_file, LOCK_UN);");
    Add("}");
    Add("if ($flood_file !== false) {");
    Add("  fclose($flood_file);");
    Add("}");
    Add("if (!$flood_ok && !$over_limit) {");
    Add("  error_log(\"Contact form: the counts file $flood_path cannot be used, so the hourly "
        "limit is off for this message\");");
    Add("}");
    if (S.BotTrap) {
        L.push_back("}");
    }
    L.push_back("if ($over_limit) {");
    L.push_back("  header('Retry-After: ' . max(1, $flood_oldest + 3600 - $flood_now));");
    AppendRefusalPage(L, "429", "Too many messages came from your address in the last hour.",
                      "Please try again later.");
}

std::string SendCall(const TBuildSettings& S, const std::string& MailCall) {
    if (!S.BotTrap) {
        return MailCall;
    }
    return "$trapped || " + MailCall;
}

} // namespace brelvanto
