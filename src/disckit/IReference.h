#pragma once

namespace disckit
{
// Every object of the recording layer is reference-counted. Factories and
// getters documented as "new" hand out one reference that the caller gives
// back with Release; the object is deleted with its last reference.
class IReference
{
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;

protected:
    virtual ~IReference() = default;
};
} // namespace disckit
