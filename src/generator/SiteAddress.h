#pragma once

#include <optional>
#include <string>

// The site's address, as the operator gives it to the same-site check: the one web origin the
// form's page is served from.
namespace brelvanto {

// The address as a browser sends it in an Origin header: the scheme (http or https) and host
// in lower case, and the port only when it is not the scheme's own, "https://www.example.com"
// or "http://localhost:8080". Nothing when the address is not one origin: another scheme, a
// user name, a path other than "/", a query, or a host that is not a domain name, an IPv4
// address or a bracketed IPv6 address.
std::optional<std::string> SiteOrigin(const std::string& Address);

} // namespace brelvanto
