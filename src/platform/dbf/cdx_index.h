#pragma once
// The compound index format (.CDX) behind the IndexBag/IndexTag interface
// of the order layer. Built only when the .CDX library is part of the build.

#include <memory>

#include "dbf/order_index.h"

namespace vendarim::dbf {

std::unique_ptr<IndexFactory> MakeCdxIndexFactory();

}  // namespace vendarim::dbf
