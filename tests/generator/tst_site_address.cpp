// The site's address: which addresses are one web origin, the form browsers send in Origin,
// and the settings check that refuses the others.

#include "BuildSettings.h"
#include "SampleSettings.h"
#include "SiteAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brelvanto::test {
namespace {

struct TSiteCase {
    const char* Description;
    std::string Address;
    std::optional<std::string> Origin; // nothing: refused
};

void PrintTo(const TSiteCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class SiteOriginTest : public ::testing::TestWithParam<TSiteCase> {};

// Each row is used twice: SiteOrigin must give the exact origin or nothing, and the settings check
// must accept the address exactly when there is an origin. This keeps the two from drifting apart.
TEST_P(SiteOriginTest, GivesTheOriginABrowserSends) {
    const TSiteCase& Case = GetParam();
    // Both sides are optionals, so a refusal has to be an absent value; an empty string would not
    // match.
    EXPECT_EQ(SiteOrigin(Case.Address), Case.Origin);
    TBuildSettings S = SingleAddressSettings("owner@example.com");
    S.SameSiteOnly = true;
    S.SiteAddress = Case.Address;
    // The message is built from the address as entered, not from a normalised form. Wrapping it in
    // std::optional gives both branches of the conditional a common type.
    EXPECT_EQ(CheckBuildSettings(S),
              Case.Origin ? std::nullopt : std::optional(SiteAddressMessage(Case.Address)));
}

// A default-constructed optional holds nothing, which in the table means that the address has no
// origin.
const std::optional<std::string> kRefused;

// An origin is just scheme, host and port, so one trailing slash is dropped, but a path, query,
// fragment or user name is refused. Letters become lower case. A port goes when it is the scheme's
// own: 443 with https, 80 with http, while 80 with https stays. Ports run from 1 to 65535 without
// a leading zero. The non-ASCII host is split into two literals because a C++ hex escape takes in
// all hex digits that follow, and the "c" of "cher" is one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SiteOriginTest,
    ::testing::Values(
        TSiteCase{"https host", "https://www.example.com", "https://www.example.com"},
        TSiteCase{"http host", "http://example.org", "http://example.org"},
        TSiteCase{"trailing slash", "https://www.example.com/", "https://www.example.com"},
        TSiteCase{"upper case", "HTTPS://WWW.Example.COM", "https://www.example.com"},
        TSiteCase{"a port of its own", "http://localhost:8080", "http://localhost:8080"},
        TSiteCase{"the scheme's own port is left out", "https://example.com:443",
                  "https://example.com"},
        TSiteCase{"port 80 with http", "http://example.com:80/", "http://example.com"},
        TSiteCase{"port 80 with https stays", "https://example.com:80", "https://example.com:80"},
        TSiteCase{"IPv4 address", "http://127.0.0.1:8000", "http://127.0.0.1:8000"},
        TSiteCase{"IPv6 address", "http://[::1]:8080", "http://[::1]:8080"},
        TSiteCase{"IPv6 address without port", "https://[2001:DB8::1]", "https://[2001:db8::1]"},
        TSiteCase{"hyphens inside labels", "https://my-site.example-1.org",
                  "https://my-site.example-1.org"},
        TSiteCase{"empty host", "https://", kRefused},
        TSiteCase{"no scheme", "www.example.com", kRefused},
        TSiteCase{"another scheme", "ftp://example.com", kRefused},
        TSiteCase{"scheme without slashes", "https:example.com", kRefused},
        TSiteCase{"a path", "https://example.com/contact/", kRefused},
        TSiteCase{"a query", "https://example.com?x=1", kRefused},
        TSiteCase{"a fragment", "https://example.com#form", kRefused},
        TSiteCase{"a user name", "https://user@example.com", kRefused},
        TSiteCase{"empty port", "https://example.com:", kRefused},
        TSiteCase{"port 0", "https://example.com:0", kRefused},
        TSiteCase{"port over 65535", "https://example.com:65536", kRefused},
        TSiteCase{"port with a leading zero", "https://example.com:0443", kRefused},
        TSiteCase{"port with letters", "https://example.com:https", kRefused},
        TSiteCase{"blank inside", "https://www.example .com", kRefused},
        TSiteCase{"leading blank", " https://www.example.com", kRefused},
        TSiteCase{"trailing dot", "https://www.example.com.", kRefused},
        TSiteCase{"double dot", "https://www..example.com", kRefused},
        TSiteCase{"label starting with a hyphen", "https://-example.com", kRefused},
        TSiteCase{"underscore", "https://ex_ample.com", kRefused},
        TSiteCase{"non-ASCII host",
                  "https://b\xc3\xbc"
                  "cher.example",
                  kRefused},
        TSiteCase{"quote", "https://example.com\"", kRefused},
        TSiteCase{"IPv6 address without brackets", "http://::1", kRefused},
        TSiteCase{"brackets around a name", "http://[localhost]", kRefused},
        TSiteCase{"two slashes at the end", "https://example.com//", kRefused}));

TEST(SiteAddressCheck, EmptyIsTheHostTheScriptIsServedFrom) {
    TBuildSettings S = SingleAddressSettings("owner@example.com");
    S.SameSiteOnly = true;
    EXPECT_EQ(CheckBuildSettings(S), std::nullopt);
}

} // namespace
} // namespace brelvanto::test
