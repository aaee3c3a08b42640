/*
 * Replaces the plain, array and nothrow forms of global operator new so each call adds one to a
 * shared atomic tally before taking memory from malloc, while the matching operator delete forms
 * return memory to free without counting. An AllocationCounter snapshots the tally when
 * constructed, and count reports how many such allocations happened since, on any thread.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
std::atomic<std::size_t> allocations{0};

void* allocate (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    // A zero-byte request asks malloc for one byte, so the throwing path is reached only when
    // malloc itself returns null.
    if (void* memory = std::malloc (size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}

void* operator new[] (std::size_t size)
{
    return allocate (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size == 0 ? 1 : size);
}

void operator delete (void* memory) noexcept
{
    std::free (memory);
}

void operator delete[] (void* memory) noexcept
{
    std::free (memory);
}

void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

void operator delete[] (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

AllocationCounter::AllocationCounter() : start (allocations.load()) {}

AllocationCounter::~AllocationCounter() = default;

std::size_t AllocationCounter::count() const
{
    return allocations.load() - start;
}
