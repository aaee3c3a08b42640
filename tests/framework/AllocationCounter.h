#pragma once

#include <atomic>
#include <cstddef>

/** Counts heap allocations made through global operator new while a scope is open. */
class AllocationCounter
{
  public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t count() const;

  private:
    std::size_t start;
};
