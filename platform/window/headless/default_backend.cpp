/*
 * Supplies the fallback backend: a HeadlessBackend built with its default constructor arguments.
 */
#include "platform/window/default_backend.h"

#include "platform/window/headless/headless_backend.h"

namespace win::detail {

std::unique_ptr<Backend> MakeDefaultBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace win::detail
