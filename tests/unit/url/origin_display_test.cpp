#include "url/origin_display.hpp"

#include <gtest/gtest.h>

namespace lindra::url {
namespace {

TEST(RegistrableDomain, IsWhatTheOwnerRegistered) {
  const struct {
    const char* host;
    const char* registrable;
  } cases[] = {
      {"lms.tarvolearn.com", "tarvolearn.com"},
      {"lms.tarvolearn.com.aaaaaaaaaaaaaaaaaaaa.attacker.example", "attacker.example"},
      {"tarvolearn.com", "tarvolearn.com"},
      {"a.b.example.co.uk", "example.co.uk"},
      {"example.co.uk", "example.co.uk"},
      {"co.uk", "co.uk"},
      {"www.uni.ac.jp", "uni.ac.jp"},
      {"sso.example.de", "example.de"},
      {"login.xn--bcher-kva.example", "xn--bcher-kva.example"},  // an IDN's labels as the URL holds them
      {"lms.xn--80ak6aa92e.com", "xn--80ak6aa92e.com"},
      {"localhost", "localhost"},
      {"127.0.0.1", "127.0.0.1"},
      {"[::1]", "[::1]"},
      {"lms.example.com.", "example.com."},
      // By the Public Suffix List, its private part and its wildcards and exceptions too.
      {"a.x.github.io", "x.github.io"},
      {"x.github.io", "x.github.io"},
      {"github.io", "github.io"},  // a public suffix itself: whole
      {"a.b.co.uk", "b.co.uk"},
      {"b.ck", "b.ck"},
      {"a.b.ck", "a.b.ck"},      // *.ck
      {"a.www.ck", "www.ck"},    // !www.ck
      {"a.b.c.xn--55qx5d.cn", "c.xn--55qx5d.cn"},  // a rule beyond ASCII, as the host holds it
      {"a.b.example", "b.example"},  // no rule: the last label is the suffix
  };
  for (const auto& c : cases) EXPECT_EQ(registrable_domain(c.host), c.registrable) << c.host;
}

TEST(OriginParts, OnlyTheSubdomainsMayGiveWay) {
  const std::string long_host = "lms.tarvolearn.com." + std::string(170, 'x') + ".attacker.example";
  const struct {
    std::string origin;
    std::string head;
    std::string tail;
  } cases[] = {
      {"https://lms.tarvolearn.com", "https://lms.", "tarvolearn.com"},
      {"https://" + long_host + ":8443", "https://lms.tarvolearn.com." + std::string(170, 'x') + ".",
       "attacker.example:8443"},
      {"http://127.0.0.1:48463", "http://", "127.0.0.1:48463"},
      {"https://[2001:db8::1]:8443", "https://", "[2001:db8::1]:8443"},
      {"https://[2001:db8::1]", "https://", "[2001:db8::1]"},
      {"https://localhost:8443", "https://", "localhost:8443"},
      {"https://sso.xn--bcher-kva.example", "https://sso.", "xn--bcher-kva.example"},
      {"unknown source", "", "unknown source"},
  };
  for (const auto& c : cases) {
    const OriginParts parts = origin_parts(c.origin);
    EXPECT_EQ(parts.head, c.head) << c.origin;
    EXPECT_EQ(parts.tail, c.tail) << c.origin;
    EXPECT_EQ(parts.head + parts.tail, c.origin);
  }
}

// A place that takes `width` characters (an ellipsis counts one), as a window measures its text.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

TEST(FitOrigin, CutsTheHostFromItsStartAndNeverTheDomainOrThePort) {
  const std::string attacker = "https://lms.tarvolearn.com." + std::string(170, 'a') + ".attacker.example:8443";
  const std::string labels = "https://lms.tarvolearn.com.evil.login.attacker.example:8443";
  const struct {
    std::string lead;
    std::string origin;
    std::size_t width;
    std::string shown;
  } cases[] = {
      {"", "https://sso.example.org", 40, "https://sso.example.org"},  // fits: as it is
      {"", labels, 40, "https://\u2026login.attacker.example:8443"},
      {"", labels, 41, "https://\u2026evil.login.attacker.example:8443"},
      {"Not secure \u00b7 ", labels, 60, "Not secure \u00b7 https://\u2026com.evil.login.attacker.example:8443"},
      // A label too long for the place goes whole; the head's start never shows.
      {"", attacker, 50, "https://\u2026attacker.example:8443"},
      {"", attacker, 29, "\u2026attacker.example:8443"},  // the scheme goes before the tail would
      {"", attacker, 10, "attacker.example:8443"},  // not even the tail: the place clips it
      // Nothing but the scheme before the tail: no ellipsis stands for nothing.
      {"", "https://[2001:db8::1]:8443", 20, "[2001:db8::1]:8443"},
      {"", "http://192.168.100.200:8080", 20, "192.168.100.200:8080"},
      {"", "unknown source", 5, "unknown source"},
  };
  for (const auto& c : cases) {
    const auto shown = fit_origin(c.lead, origin_parts(c.origin), [&](std::string_view text) {
      return characters(text) <= c.width;
    });
    EXPECT_EQ(shown, c.shown) << c.origin << " in " << c.width;
    EXPECT_EQ(shown.find("lms."), std::string::npos) << "the host's start never shows when cut: " << shown;
  }
}

TEST(DisplayedOrigin, NamesTheTopPagesOriginOrSaysItIsUnknown) {
  const struct {
    const char* page;
    const char* shown;
  } cases[] = {
      {"https://lms.example/course/1", "https://lms.example"},
      {"blob:https://sso.example/6f1c", "https://sso.example"},
      {"data:text/html,hi", "unknown source"},
      {"about:blank", "unknown source"},
      {"lindra://localhost/index.html", "unknown source"},
  };
  for (const auto& c : cases) EXPECT_EQ(displayed_origin(c.page), c.shown) << c.page;
}

}  // namespace
}  // namespace lindra::url
