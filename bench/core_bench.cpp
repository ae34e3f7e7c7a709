// Micro benchmarks of the work on the start-up path and on every bridge call.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <optional>

#include "app/app_context.hpp"
#include "bridge/request_reader.hpp"
#include "bridge/z85.hpp"
#include "permissions/grant_table.hpp"
#include "permissions/invoke_check.hpp"
#include "permissions/permission_authority.hpp"
#include "permissions/permission_catalogue.hpp"

namespace {

using namespace lindra;

// The program builds its context once and never tears it down, so only the build is timed
// (by hand: pausing the benchmark's own clock costs about as much as what is measured).
template <typename Build>
void time_builds_only(benchmark::State& state, Build build) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // The result is still alive when `end` is read, so destroying what was built falls outside the
    // timed span.
    std::optional built = build();
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(built);
    // In seconds; it counts only for benchmarks registered with UseManualTime, as both callers
    // are.
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

void BM_BuildAppContext(benchmark::State& state) {
  // The overload that takes a URL is used, so this benchmark does not depend on a compiled-in
  // address.
  time_builds_only(state, [] { return app::build_app_context({}, "https://lms.tarvolearn.com/"); });
}
BENCHMARK(BM_BuildAppContext)->UseManualTime();

// The part of the context build that the permission vocabulary costs.
void BM_BuildPermissionCatalogue(benchmark::State& state) {
  time_builds_only(state, [] { return permissions::build_permission_catalogue(); });
}
BENCHMARK(BM_BuildPermissionCatalogue)->UseManualTime();

const permissions::PermissionAuthority& authority() {
  // Built on the first call and kept until the process ends, so later calls cost only a reference
  // and the loop below measures the check, not the building of the tables.
  static const permissions::PermissionAuthority kAuthority(permissions::build_grant_table(),
                                                           permissions::build_permission_catalogue());
  return kAuthority;
}

void BM_InvokeCheckRefusal(benchmark::State& state) {
  constexpr std::string_view kKey = "HelloWorldHelloWorld";
  // The request carries the same key that check_invoke is given below, so the outcome does not
  // come from differing keys.
  const permissions::InvokeRequest request{"plugin:window|scale_factor", kKey, "main", "main"};
  const auto origin = permissions::PageOrigin::make_local();
  for (auto _ : state) {
    auto outcome = permissions::check_invoke(request, origin, kKey, authority());
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_InvokeCheckRefusal);

void BM_ReadRequest(benchmark::State& state) {
  bridge::HttpRequest request;
  request.method = "POST";
  // The command is percent-encoded as one path segment: %3A is ':' and %7C is '|', which gives
  // plugin:window|scale_factor, the command of the check above.
  request.url = "lindra-ipc://localhost/plugin%3Awindow%7Cscale_factor";
  request.headers = {{"Content-Type", "application/json"},
                     {"Lindra-Callback", "3735928559"},
                     {"Lindra-Error", "195894762"},
                     {"Lindra-Invoke-Key", "HelloWorldHelloWorld"},
                     {"Origin", "https://lms.tarvolearn.com"}};
  const std::string body = R"({"label":"main","options":{"a":[1,2,3],"b":"text"}})";
  request.body.assign(body.begin(), body.end());
  // The request is filled in once before the loop, so copying headers and body is not part of the
  // time.
  for (auto _ : state) {
    auto read = bridge::read_request(request);
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_ReadRequest);

void BM_Z85EncodeKey(benchmark::State& state) {
  std::array<std::uint8_t, 16> bytes{};
  // Fixed but varied input: the cast keeps the low eight bits, so i = 6 gives 233 and i = 7 gives
  // 270 - 256 = 14. Z85 turns four bytes into five characters, so these 16 become 20, the length
  // of the keys used above.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (auto _ : state) {
    auto text = bridge::z85_encode(bytes);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_Z85EncodeKey);

}  // namespace
