// SPDX-License-Identifier: MIT
// Parsing cost of the URLs the program sees most: the LMS address, page URLs with queries,
// relative references resolved against a page, loopback IPv6. Reported as time per URL.
#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "url/url.hpp"

namespace {

using lindra::url::Url;

constexpr std::array<std::string_view, 4> kAbsolute = {
    "https://lms.example.com/",
    "https://lms.example.com/course/view.php?id=1234&section=5#module-77",
    "http://[::1]:8080/api/v1/ping",
    "https://user@cdn.example.org:8443/static/js/app.min.js?v=20240101",
};

// Must stay as long as kAbsolute, because parse_mix walks both with one index. Against the base
// /course/view.php?id=1234 these resolve to /course/index.html, /theme/styles.css?rev=9,
// /login/index.php and /course/view.php?page=2#results: a sibling, a parent step, a rooted path
// and a query that keeps the base's file.
constexpr std::array<std::string_view, 4> kRelative = {
    "index.html",
    "../theme/styles.css?rev=9",
    "/login/index.php",
    "?page=2#results",
};

void parse_absolute(benchmark::State& state) {
  for (auto _ : state) {
    for (std::string_view input : kAbsolute) {
      auto url = Url::parse(input);
      benchmark::DoNotOptimize(url);
    }
  }
  // One iteration parses the whole array, so the count is scaled by its size, four, to make the
  // rate per URL and not per pass.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kAbsolute.size()));
}
BENCHMARK(parse_absolute);

void parse_relative(benchmark::State& state) {
  const auto base = Url::parse("https://lms.example.com/course/view.php?id=1234");
  // Without a base there is nothing to resolve against, and the loop dereferences it; the run is
  // reported as an error instead.
  if (!base) {
    state.SkipWithError("base URL does not parse");
    return;
  }
  for (auto _ : state) {
    for (std::string_view input : kRelative) {
      auto url = Url::parse(input, &*base);
      benchmark::DoNotOptimize(url);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRelative.size()));
}
BENCHMARK(parse_relative);

// Alternates absolute and relative parsing in one loop, so the figure is an average over both
// kinds.
void parse_mix(benchmark::State& state) {
  const auto base = Url::parse("https://lms.example.com/course/view.php?id=1234");
  if (!base) {
    state.SkipWithError("base URL does not parse");
    return;
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < kAbsolute.size(); ++i) {
      auto a = Url::parse(kAbsolute[i]);
      auto r = Url::parse(kRelative[i], &*base);
      benchmark::DoNotOptimize(a);
      benchmark::DoNotOptimize(r);
    }
  }
  // Two parses for each index: 2 * 4 = 8 URLs per iteration.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kAbsolute.size()));
  // Time per URL, the figure callers care about.
  state.counters["ns_per_url"] = benchmark::Counter(
      static_cast<double>(state.iterations() * 2 * kAbsolute.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(parse_mix);

void parse_idn(benchmark::State& state) {
  for (auto _ : state) {
    // C3 BC is the UTF-8 form of a u with diaeresis, so the host is not ASCII. The literal is
    // split because the c of "cher" is a hex digit and would otherwise be read as part of the \xBC
    // escape.
    auto url = Url::parse("https://b\xC3\xBC" "cher.example/");
    benchmark::DoNotOptimize(url);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(parse_idn);

}  // namespace
