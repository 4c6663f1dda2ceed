#pragma once

#include <utility>

// Holds one reference to an object of the recording layer and gives it back
// when it goes, so no path through a job has to balance Release by hand.
template <class Object>
class KitRef
{
public:
    KitRef() = default;
    // Takes over a reference the caller already holds (a factory's or a
    // getter's "new" reference).
    explicit KitRef(Object* adopted) noexcept : object(adopted) {}
    ~KitRef() { reset(); }

    KitRef(const KitRef&) = delete;
    KitRef& operator=(const KitRef&) = delete;
    KitRef(KitRef&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    KitRef& operator=(KitRef&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.object, nullptr));
        return *this;
    }

    // Gives back the reference held, then holds `adopted`.
    void reset(Object* adopted = nullptr) noexcept
    {
        Object* old = std::exchange(object, adopted);
        if (old != nullptr)
            old->Release();
    }

    // For the layer's out-pointer getters: the old reference is given back
    // first, and the new one lands here.
    Object** out() noexcept
    {
        reset();
        return &object;
    }

    Object* get() const noexcept { return object; }
    Object* operator->() const noexcept { return object; }
    explicit operator bool() const noexcept { return object != nullptr; }

private:
    Object* object = nullptr;
};
