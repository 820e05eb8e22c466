#include "AllocationMeter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> baseline{0};
std::atomic<std::size_t> peak{0};

void *allocate(std::size_t size) noexcept {
    void *block = std::malloc(size == 0 ? 1 : size);
    if (!block) return nullptr;
    const std::size_t now = held.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
    std::size_t highest = peak.load();
    while (now > highest && !peak.compare_exchange_weak(highest, now)) {
    }
    return block;
}

void release(void *block) noexcept {
    if (!block) return;
    held.fetch_sub(malloc_usable_size(block));
    std::free(block);
}

}  // namespace

void *operator new(std::size_t size) {
    if (void *block = allocate(size)) return block;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) {
    if (void *block = allocate(size)) return block;
    throw std::bad_alloc();
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void operator delete(void *block) noexcept { release(block); }
void operator delete[](void *block) noexcept { release(block); }
void operator delete(void *block, std::size_t) noexcept { release(block); }
void operator delete[](void *block, std::size_t) noexcept { release(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { release(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { release(block); }

namespace quillory::test::AllocationMeter {

void startMeasuring() {
    baseline = held.load();
    peak = baseline.load();
}

std::size_t peakGrowth() {
    return peak.load() - baseline.load();
}

}  // namespace quillory::test::AllocationMeter
