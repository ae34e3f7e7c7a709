/*
 * Checks how text from C++ ends up inside JavaScript source: quoting one value as a string
 * literal, replacing @@NAME@@ marks with such literals, and building the finished transport and
 * call scripts. The expected output is spelled out exactly, so a change in escaping fails a case.
 * The tests share no state.
 */
#include "bridge/bridge_scripts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "bridge_js.hpp"

namespace lindra::bridge {
namespace {

TEST(JsStringLiteral, NothingCanLeaveTheLiteral) {
  struct Case {
    std::string_view value;
    std::string_view expected;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"q7{Vx.Ra3]B!nK0z@Lm9", R"("q7{Vx.Ra3]B!nK0z@Lm9")"},
      {"<>&%$#*?/", R"("<>&%$#*?/")"},
      {R"(a"b\c'd)", R"("a\"b\\c'd")"},
      {"line\nend\r\x00", R"("line\nend\r")"},  // string_view ends at the NUL
      {"\xe2\x80\xa8\xe2\x80\xa9", R"("\u2028\u2029")"},
      {"\xc3\x28", "\"\xef\xbf\xbd(\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(js_string_literal(c.value), c.expected) << c.value;
  }
  // The explicit length of 3 keeps the NUL inside the view, and it must come out as an escape
  // instead of ending the text.
  EXPECT_EQ(js_string_literal(std::string_view("a\0b", 3)), R"("a\u0000b")");
}

TEST(FillPlaceholders, ListedNamesOnlyOncePerPass) {
  // KEY holds a quote to show that values are escaped on insertion. BASE looks like a mark itself,
  // so a filler that scanned its own output again would put the key there.
  const std::array<Placeholder, 2> values = {Placeholder{"KEY", "k\"1"},
                                             Placeholder{"BASE", "@@KEY@@"}};
  struct Case {
    std::string_view script;
    std::string_view expected;
  };
  const Case cases[] = {
      {"const k = @@KEY@@;", R"(const k = "k\"1";)"},
      {"@@KEY@@@@KEY@@", R"("k\"1""k\"1")"},
      {"@@BASE@@", R"("@@KEY@@")"},  // a value's text is not filled again
      {"@@OTHER@@ @@KEY@@", R"(@@OTHER@@ "k\"1")"},
      {"a @@ b @@KEY@@", R"(a @@ b "k\"1")"},  // " b " is not listed; the search goes on
      {"@@@@KEY@@", R"(@@"k\"1")"},
      {"@@KEY", "@@KEY"},
      {"no placeholders", "no placeholders"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fill_placeholders(c.script, values), c.expected) << c.script;
  }
}

TEST(MakePageScripts, TransportCarriesKeyAndBaseAsLiterals) {
  const PageScripts scripts = make_page_scripts("ab<>&\"'", "lindra-ipc://localhost/");
  EXPECT_NE(scripts.transport.find(R"(const BRIDGE_KEY = "ab<>&\"'";)"), std::string::npos);
  EXPECT_NE(scripts.transport.find(R"(const IPC_BASE = "lindra-ipc://localhost/";)"),
            std::string::npos);
  EXPECT_EQ(scripts.transport.find("@@BRIDGE_KEY@@"), std::string::npos);
  EXPECT_EQ(scripts.transport.find("@@IPC_BASE@@"), std::string::npos);
  // The call script takes no values, so it must equal the embedded source.
  EXPECT_EQ(scripts.call, js::kCallJs);
  EXPECT_EQ(scripts.call.find("@@"), std::string::npos);
}

}  // namespace
}  // namespace lindra::bridge
