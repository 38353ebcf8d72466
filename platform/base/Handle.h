#pragma once
// Weak, checked references to things that can be destroyed (scene objects and components).
//
// Every `Object` owns a slot in one table; a handle is (slot + 1, generation), all zero meaning
// none. Destroying the object bumps the slot's generation, so any handle still naming it stops
// resolving: reading through it throws `MissingReference` instead of touching freed memory.
// `alive()` is the "does it still exist" test. Everything runs on the game thread.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace vr {

class Object;

struct Handle {
    uint32_t slot = 0;  // slot index + 1; 0 = none
    uint32_t generation = 0;
    bool operator==(const Handle&) const = default;
    bool empty() const { return slot == 0; }
};

// Thrown when code reads through an empty or dead reference. The engine catches it at every hook
// boundary, logs one line (component, hook, and which of the component's reference fields is
// missing) and goes on with the frame.
class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const std::string& what, bool neverSet = false, const void* read = nullptr)
        : std::runtime_error(what), wasEmpty(neverSet), reference(read) {}
    // True when the reference read had never been set; false when its target was destroyed.
    bool wasEmpty;
    // The reference object that was read (a Ref or an asset reference), so that the log line
    // can name the component's field that holds it; null when the error names its part itself.
    const void* reference;
};

// What a reference field holds right now (for the MissingReference log line).
enum class RefState { Fine, Empty, Destroyed };

namespace handles {
// Gives `object` a slot. Called by Object's constructor.
Handle Acquire(Object* object);
// Frees the slot: every handle to it stops resolving. Called by Object's destructor.
void Release(Handle handle);
// Objects alive right now (for leak checks in tests).
size_t LiveCount();

namespace detail {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
// The slot table as Acquire last left it (it moves when it grows).
struct SlotTable {
    const Slot* slots = nullptr;
    size_t count = 0;
};
inline SlotTable g_table;
}  // namespace detail

// The object behind `handle`, or null when it is empty or dead. A bounds test and one slot
// read, inline: a horde's animators and enemies resolve thousands of references a frame.
inline Object* Resolve(Handle handle) {
    // An empty handle (slot 0) wraps round to the largest index and fails the bounds test.
    const uint32_t index = handle.slot - 1;
    const detail::SlotTable table = detail::g_table;
    if (index >= table.count) return nullptr;
    const detail::Slot& s = table.slots[index];
    return s.generation == handle.generation ? s.object : nullptr;
}

// Asks the processor to fetch `handle`'s slot ahead of a Resolve (a hint, nothing else).
inline void Prefetch(Handle handle) {
    const uint32_t index = handle.slot - 1;
    if (index < detail::g_table.count) __builtin_prefetch(&detail::g_table.slots[index]);
}
}  // namespace handles

// The common base of everything that can be referenced weakly.
class Object {
public:
    Object() : handle_(handles::Acquire(this)) {}
    virtual ~Object() { handles::Release(handle_); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    Handle handle() const { return handle_; }
    // A short description for log lines ("object 'Zombie1'", "Zombie on 'Zombie1'").
    virtual std::string Describe() const = 0;

private:
    Handle handle_;
};


// A weak reference to a T (GameObject or a component type).
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : handle_(target ? static_cast<const Object*>(target)->handle() : Handle{}) {}
    Ref(T& target) : handle_(static_cast<const Object&>(target).handle()) {}
    template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : handle_(other.handle()) {}

    // The target, or null when empty or destroyed. Never throws.
    T* TryGet() const { return static_cast<T*>(handles::Resolve(handle_)); }
    // The target; throws MissingReference when empty or destroyed.
    T* get() const {
        T* p = TryGet();
        if (!p) {
            if (handle_.empty()) throw MissingReference("a reference that was never set was read", true, this);
            throw MissingReference("a reference to a destroyed object was read", false, this);
        }
        return p;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    bool alive() const { return TryGet() != nullptr; }
    RefState state() const {
        if (handle_.empty()) return RefState::Empty;
        return TryGet() ? RefState::Fine : RefState::Destroyed;
    }
    bool empty() const { return handle_.empty(); }
    void reset() { handle_ = {}; }
    Handle handle() const { return handle_; }
    static Ref FromHandle(Handle h) { Ref r; r.handle_ = h; return r; }

    bool operator==(const Ref& other) const { return handle_ == other.handle_; }
    bool operator==(const T* other) const { return TryGet() == other; }

private:
    Handle handle_;
};

}  // namespace vr
