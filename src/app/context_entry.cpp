// Kept apart from app_context.cpp: only executables that link a compiled-in LMS URL pull it in.
#include "app/app_context.hpp"
#include "config/lms_url.hpp"

namespace lindra::app {

Result<AppContext> build_app_context(config::AssetTable assets) {
  return build_app_context(std::move(assets), config::configured_lms_url());
}

}  // namespace lindra::app
