#pragma once

#include <atomic>

namespace disckit
{
// The reference count behind an interface: starts with one reference (the
// creator's), deletes the object when the last one is released.
template <class Interface>
class RefCounted : public Interface
{
public:
    void AddRef() override { refs.fetch_add(1, std::memory_order_relaxed); }

    void Release() override
    {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

protected:
    RefCounted() = default;
    ~RefCounted() override = default;

private:
    std::atomic<int> refs { 1 };
};
} // namespace disckit
