// Heap storage made and freed within one call: reply buffers, the limit-data request, the
// receive blocks of the binary and rapid reads and the version block. All of it goes
// through HeapReallocate so that tests can make any allocation fail.
#ifndef KVX7_LINK_HEAP_H
#define KVX7_LINK_HEAP_H

#include <cstddef>

namespace kvx7 {

// realloc semantics: null block allocates; null result leaves the block as it was.
void* HeapReallocate(void* block, std::size_t size);
void HeapFree(void* block);

// Test hook: called before every allocation with its size; returning false makes it fail.
using AllocationFilter = bool (*)(std::size_t size);
void SetAllocationFilter(AllocationFilter filter);

// One heap block with a single owner, freed when it goes out of scope.
class HeapBlock {
public:
    explicit HeapBlock(std::size_t size) : data_(static_cast<char*>(HeapReallocate(nullptr, size))), size_(data_ ? size : 0) {}
    ~HeapBlock() { HeapFree(data_); }
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;

    explicit operator bool() const { return data_ != nullptr; }
    char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    char* data_;
    std::size_t size_;
};

}  // namespace kvx7

#endif  // KVX7_LINK_HEAP_H
