#pragma once
// Routines: work spread over several frames, written as C++20 coroutines.
//
//     Routine Door::Open() {
//         co_await WaitSeconds(2);        // game time
//         gameObject().SetActive(false);
//         co_await NextFrame();
//         co_await WaitUntil(request);    // anything with IsDone()
//     }
//     ...  StartRoutine(Open());
//
// A started routine runs at once up to its first wait; the engine resumes it in the routines
// phase of the frame in which its wait is over. It ends with its owner: when the component's
// object is destroyed or deactivated, or by StopAllRoutines. An error thrown inside it ends the
// routine with one log line; the rest of the frame goes on.

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace vr {

class Routine {
public:
    struct promise_type {
        // What the routine waits for: a game time, or a test that must turn true.
        double resumeAt = 0;
        bool waitFrame = false;
        std::function<bool()> until;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) { Reset(); handle_ = std::exchange(other.handle_, {}); }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool done() const { return !handle_ || handle_.done(); }
    Handle handle() const { return handle_; }
    promise_type& promise() const { return handle_.promise(); }
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }

private:
    Handle handle_;
};

// Game time now, for the waits below (set by the engine each frame).
double RoutineClock();
void SetRoutineClock(double now);

// Waits until the next frame's routines phase.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().waitFrame = true;
        h.promise().until = nullptr;
    }
    void await_resume() const noexcept {}
};

// Waits `seconds` of game time (at least until the next frame).
struct WaitSeconds {
    // A constructor of its own: WaitSeconds(2) must read the same to every compiler (clang 14
    // has no parenthesised aggregate initialisation).
    explicit WaitSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().waitFrame = false;
        h.promise().until = nullptr;
        h.promise().resumeAt = RoutineClock() + seconds;
    }
    void await_resume() const noexcept {}
};

// Waits, checking once a frame, until `test()` is true.
struct WaitUntilTrue {
    std::function<bool()> test;
    bool await_ready() const { return test(); }
    void await_suspend(Routine::Handle h) {
        h.promise().waitFrame = false;
        h.promise().resumeAt = 0;
        h.promise().until = std::move(test);
    }
    void await_resume() const noexcept {}
};

inline WaitUntilTrue WaitUntil(std::function<bool()> test) { return {std::move(test)}; }

// Waits until a request (a download, a load) says IsDone(). The request must outlive the wait.
template <typename Request>
    requires requires(const Request& r) { { r.IsDone() } -> std::convertible_to<bool>; }
WaitUntilTrue WaitUntil(const Request& request) {
    return {[&request] { return request.IsDone(); }};
}

}  // namespace vr
