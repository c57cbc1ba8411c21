// Makes the library's n-th heap allocation from now on fail (core tests only).
#ifndef KVX7_TESTS_ALLOCATION_FAILURE_H
#define KVX7_TESTS_ALLOCATION_FAILURE_H

#include <atomic>
#include <cstddef>

#include "link/heap.h"

namespace kvx7::test {

class FailAllocation {
public:
    explicit FailAllocation(int nth) {
        countdown() = nth;
        SetAllocationFilter(&Filter);
    }
    ~FailAllocation() { SetAllocationFilter(nullptr); }
    FailAllocation(const FailAllocation&) = delete;
    FailAllocation& operator=(const FailAllocation&) = delete;

private:
    static std::atomic<int>& countdown() {
        static std::atomic<int> value{0};
        return value;
    }
    static bool Filter(std::size_t) { return --countdown() != 0; }
};

}  // namespace kvx7::test

#endif  // KVX7_TESTS_ALLOCATION_FAILURE_H
