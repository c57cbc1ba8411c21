/*
 * Wraps the C allocator behind one process-wide atomic filter, which is asked before every
 * allocation and can refuse it.
 */
#include "link/heap.h"

#include <atomic>
#include <cstdlib>

namespace kvx7 {
namespace {

std::atomic<AllocationFilter> allocationFilter{nullptr};

}  // namespace

void* HeapReallocate(void* block, std::size_t size) {
    const AllocationFilter filter = allocationFilter.load(std::memory_order_acquire);
    if (filter != nullptr && !filter(size)) {
        return nullptr;
    }
    // Size 0 becomes 1, because realloc may free the block for 0.
    return std::realloc(block, size == 0 ? 1 : size);
}

void HeapFree(void* block) { std::free(block); }

void SetAllocationFilter(AllocationFilter filter) { allocationFilter.store(filter, std::memory_order_release); }

}  // namespace kvx7
