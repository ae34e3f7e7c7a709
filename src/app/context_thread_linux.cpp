/*
 * Runs a callable on a pthread with a chosen stack size and blocks until it ends. The new thread
 * gets a pointer to a ThreadStart on the caller's stack, which stays valid because the caller
 * joins before returning.
 */
#include <pthread.h>

#include <cstring>
#include <string>

#include "app/context_thread.hpp"

namespace lindra::app {
namespace {

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

void* thread_main(void* raw) {
  auto* start = static_cast<ThreadStart*>(raw);
  pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());  // the kernel keeps 15 bytes
  start->body();
  return nullptr;
}

}  // namespace

Result<void> run_on_thread_and_join(std::size_t stack_bytes, std::string_view name, std::function<void()> body) {
  ThreadStart start{std::string(name), std::move(body)};
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0) return fail(std::strerror(error));
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  // Skipped when the stack size was refused; the attributes are destroyed either way, and pthread
  // calls return their error instead of setting errno.
  if (error == 0) error = pthread_create(&thread, &attributes, thread_main, &start);
  pthread_attr_destroy(&attributes);
  if (error != 0) return fail(std::strerror(error) + std::string(" (os error ") + std::to_string(error) + ")");
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace lindra::app
