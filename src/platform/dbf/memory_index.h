#pragma once
// In-memory index bags: the IndexBag/IndexTag interface kept in a sorted
// container and never written to disk. Used by tests of the order layer and
// as the factory when the compound index format is not built in. Bags are
// shared by path inside one process (a second Open of the same path sees
// the same tags), which is what the order layer expects of a file.
// Not thread-safe.

#include <memory>
#include <string>

#include "dbf/order_index.h"

namespace vendarim::dbf {

class MemoryIndexFactory : public IndexFactory {
 public:
  MemoryIndexFactory();
  ~MemoryIndexFactory() override;
  Result<std::unique_ptr<IndexBag>> Open(const std::string& path,
                                         bool read_only) override;
  Result<std::unique_ptr<IndexBag>> Create(const std::string& path) override;

 private:
  struct Store;
  std::shared_ptr<Store> store_;
};

}  // namespace vendarim::dbf
