// Large bodies on either channel must be read and refused without the bridge building them up
// in memory. This binary counts live heap bytes through a replaced operator new, so it is kept
// apart from the other bridge tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bridge/bridge.hpp"
#include "permissions/grant_table.hpp"
#include "permissions/permission_catalogue.hpp"
#include "request_support.hpp"

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* counted_new(std::size_t size) {
  // The size is kept in front of the block, at the alignment operator new promises.
  auto* block = static_cast<std::max_align_t*>(std::malloc(size + sizeof(std::max_align_t)));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  const std::size_t live = g_live += size;
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return block + 1;
}

void counted_delete(void* pointer) noexcept {
  if (pointer == nullptr) return;
  auto* block = static_cast<std::max_align_t*>(pointer) - 1;
  g_live -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return counted_new(size); }
void* operator new[](std::size_t size) { return counted_new(size); }
void operator delete(void* pointer) noexcept { counted_delete(pointer); }
void operator delete[](void* pointer) noexcept { counted_delete(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { counted_delete(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { counted_delete(pointer); }

namespace lindra::bridge {
namespace {

using namespace testing_support;

constexpr std::size_t kBodySize = 16 * 1024 * 1024;

// How far the heap grows above its level at the start while `run` runs.
template <class Run>
std::size_t peak_growth(Run&& run) {
  const std::size_t start = g_live.load();
  g_peak = start;
  run();
  return g_peak.load() - start;
}

// JSON texts of about kBodySize bytes that a value-building parser would blow up.
std::string flat_array(std::size_t size) {  // [0,0,0,...]: one element for every two bytes
  std::string text = "[0";
  text.reserve(size);
  while (text.size() + 3 < size) text += ",0";
  return text + "]";
}
std::string deep_nesting(std::size_t size) {  // [[[[...]]]]: one level for every two bytes
  return std::string(size / 2, '[') + std::string(size / 2, ']');
}
std::string empty_objects(std::size_t size) {  // [{},{},...]: an object for every three bytes
  std::string text = "[{}";
  text.reserve(size);
  while (text.size() + 4 < size) text += ",{}";
  return text + "]";
}
std::string long_string(std::size_t size) { return "\"" + std::string(size - 2, 'x') + "\""; }

// The JSON parser keeps the raw text of the token it reads for its error messages, and a run of
// brackets never ends a token, so structure can cost up to about three times its size while the
// buffer doubles; a long string is held twice (its text and its value). Building the value
// instead costs 16 to 32 times the body for the structural shapes, far above these bounds.
struct Shape {
  const char* name;
  std::string (*make)(std::size_t size);
  double max_growth;  // as a multiple of the body
};

const Shape kShapes[] = {
    {"flat array", flat_array, 3.5},
    {"deep nesting", deep_nesting, 3.5},
    {"empty objects", empty_objects, 3.5},
    {"long string", long_string, 6.5},
};

class BridgeMemory : public testing::Test {
 protected:
  permissions::PermissionAuthority authority{permissions::build_grant_table(),
                                             permissions::build_permission_catalogue()};
  Bridge bridge{std::string(kKey), authority,
                [](std::string_view url) { return permissions::PageOrigin::make_remote(std::string(url)); }};
};

TEST_F(BridgeMemory, LargeJsonBodiesAreRefusedWithoutBeingBuilt) {
  for (const auto& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    HttpRequest request = valid_post();
    const std::string body = shape.make(kBodySize);
    request.body.assign(body.begin(), body.end());
    int answers = 0;
    const auto growth = peak_growth([&] {
      bridge.handle_request(request, WebViewLabels{"main", "main"}, [&](HttpResponse response) {
        ++answers;
        EXPECT_EQ(find_header(response.headers, "Lindra-Response"), "error");
      });
    });
    EXPECT_EQ(answers, 1);
    EXPECT_LT(static_cast<double>(growth), shape.max_growth * static_cast<double>(body.size()))
        << growth << " bytes for a body of " << body.size();
  }
}

TEST_F(BridgeMemory, LargeRawBodiesAreNotCopied) {
  HttpRequest request = valid_post();
  set_header(request, "Content-Type", "application/octet-stream");
  request.body.assign(kBodySize, 0x5A);
  int answers = 0;
  const auto growth = peak_growth([&] {
    bridge.handle_request(request, WebViewLabels{"main", "main"}, [&](HttpResponse) { ++answers; });
  });
  EXPECT_EQ(answers, 1);
  EXPECT_LT(growth, 64u * 1024u);
}

TEST_F(BridgeMemory, LargeMessagePayloadsAreRefusedWithoutBeingBuilt) {
  for (const auto& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const std::string text = R"({"cmd":"plugin:window|scale_factor","callback":1,"error":2,"options":{},)"
                             R"("__LINDRA_INVOKE_KEY__":")" + std::string(kKey) + R"(","payload":)" +
                             shape.make(kBodySize) + "}";
    std::vector<std::string> scripts;
    const auto growth = peak_growth([&] {
      bridge.handle_message(text, "https://lms.example/", WebViewLabels{"main", "main"},
                            [&](MessageReply reply) { scripts.push_back(reply.script()); });
    });
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_TRUE(scripts[0].starts_with("window.__LINDRA_INTERNALS__.runCallback(2, ")) << scripts[0];
    EXPECT_LT(static_cast<double>(growth), shape.max_growth * static_cast<double>(text.size()))
        << growth << " bytes for a message of " << text.size();
  }
}

// The check of the fixture itself: a value-building parse of the structural shapes breaks the
// bound, so the bounds above would notice a reader that builds the value. The ratio hardly
// depends on the size, so a smaller body keeps this quick.
TEST_F(BridgeMemory, BuildingTheValueWouldBreakTheBound) {
  for (const auto& shape : kShapes) {
    if (shape.make == long_string) continue;
    SCOPED_TRACE(shape.name);
    const std::string body = shape.make(kBodySize / 16);
    const auto growth = peak_growth([&] { (void)nlohmann::json::parse(body).size(); });
    EXPECT_GT(static_cast<double>(growth), shape.max_growth * static_cast<double>(body.size()));
  }
}

}  // namespace
}  // namespace lindra::bridge
