#pragma once

#include <string>

// The one place where an operator's value becomes text of the language it lands in.
namespace brelvanto {

// The inside of a PHP double-quoted string literal: \ " and $ are backslash-escaped, so the
// value is taken literally and never interpolated.
std::string PhpDoubleQuoted(const std::string& Value);

// HTML text or a double-quoted attribute value: & < > and " become character references.
std::string HtmlEscaped(const std::string& Value);

// The same two, appended to Out, for a template line assembled in one string.
void AppendPhpDoubleQuoted(std::string& Out, const std::string& Value);
void AppendHtmlEscaped(std::string& Out, const std::string& Value);

// The text a browser posts back for an <option> without a value attribute: leading and
// trailing ASCII whitespace removed, every inner run of blanks, tabs, CR, LF and FF made one
// blank.
std::string PostedOptionText(const std::string& Name);

// A file name as the relative URL of a form action: characters that would end the path part
// of a URL (# and ?) and the escape character % itself are percent-encoded; the result is then
// HTML-escaped for the attribute.
std::string FormActionAttribute(const std::string& FileName);

} // namespace brelvanto
