#include "ErrorPage.h"

namespace brelvanto {

void AppendErrorPageTop(TTextLines& L) {
    L.push_back("<html>");
    L.push_back("<head>");
    L.push_back("\t<title>Contact email error</title>");
    L.push_back("</head>");
    L.push_back("");
    L.push_back("<body bgcolor=\"#ffffff\" text=\"#666666\">");
    L.push_back("<p>");
    L.push_back("<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\" width=\"400\" "
                "bordercolor=\"#919191\" bgcolor=\"#E6E6E6\">");
    L.push_back("  <tr>");
    L.push_back("    <td width=\"100%\">");
    L.push_back("\t\t\t<center>");
    L.push_back("\t\t\t<b>There was an error with processing the email.</b><br>");
    L.push_back("\t\t\t<p>");
}

void AppendErrorPageBottom(TTextLines& L) {
    L.push_back("\t\t<p>");
    L.push_back("\t\tEmail message wasn't sent");
    L.push_back("      ");
    L.push_back("    </td>");
    L.push_back("  </tr>");
    L.push_back("</table>");
    L.push_back("</body>");
    L.push_back("</html>");
}

} // namespace brelvanto
