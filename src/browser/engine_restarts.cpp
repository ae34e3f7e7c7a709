#include "browser/engine_restarts.hpp"

namespace lindra::browser {

EngineRestarts::Decision EngineRestarts::browser_process_ended() {
  const auto now = m_clock();
  if (m_last && now - *m_last < kQuietTime) return Decision::ask;
  m_last = now;
  return Decision::restart;
}

void EngineRestarts::restarted_on_request() { m_last = m_clock(); }

}  // namespace lindra::browser
