// A checked reference from one world object to another (an owner, a
// launcher, a rider): it answers null once the object it names is gone, so
// that no reference can outlive its target.
#pragma once

#include <memory>

class cInstance;

class cObjectHandle {
public:
    cObjectHandle() = default;
    explicit cObjectHandle(cInstance* object) { Set(object); }

    void Set(cInstance* object);
    void Clear() { mSlot.reset(); }
    // The object, or null when none was set or it has been deleted.
    cInstance* Get() const { return mSlot ? *mSlot : nullptr; }

private:
    std::shared_ptr<cInstance*> mSlot;
};
