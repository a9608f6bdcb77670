#pragma once

#include <cstddef>
#include <memory>

// C stacks for script coroutines: a fiber runs a function on a stack of its
// own and can leave it from any call depth, to be continued later where it
// left off. Fibers are switched on the thread that resumes them; nothing here
// is shared between threads.
//
// Rules for all engine code that may run on a fiber:
// - Hold no lock across a call into Lua. The call may park the fiber's stack,
//   and the frame that holds the lock then waits for as long as the
//   coroutine does, possibly forever.
// - No C++ exception crosses a fiber switch: each fiber's entry catches
//   everything, and nothing is thrown while a switch is under way.
// - Frames on a discarded stack never unwind. A parked fiber whose owner lets
//   it go has its stack unmapped as it is, so engine frames that can be parked
//   own nothing (no strings, containers or smart pointers held across a call
//   that may wait).
// - Switches are annotated for AddressSanitizer, so the fiber stacks are
//   checked like any other.
namespace host::fiber {

class Fiber
{
public:
    using Entry = void (*)(void* arg);

    // The smallest stack a fiber gets here; smaller requests, and a request
    // of 0 (the default size), are raised to it.
    static std::size_t MinimumStackSize();

    // Maps a stack of the size (raised to the minimum) below a guard page;
    // null when it cannot be mapped. The entry runs at the first Resume.
    static std::unique_ptr<Fiber> Create(std::size_t stackSize, Entry entry, void* arg);

    // Unmaps the stack. A fiber parked inside its entry is discarded as it
    // stands: the frames on its stack are not unwound.
    ~Fiber();

    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Switches to the fiber: the first time it calls the entry, later it
    // continues from its last Suspend. Returns when the fiber suspends or its
    // entry returns. Resuming a running or finished fiber is a usage error.
    void Resume();

    // Switches from the calling fiber back to the code that resumed it; returns
    // when the fiber is resumed again. Only from inside a fiber.
    static void Suspend();

    // The fiber the caller runs on, null on a thread's own stack.
    static Fiber* Current();

    // How many fiber stacks are mapped in the process right now.
    static std::size_t MappedStacks();

    bool IsStarted() const { return m_started; }
    bool IsRunning() const { return m_running; }
    bool IsFinished() const { return m_finished; }
    // True when the entry ended by throwing; the fiber caught the exception.
    bool Faulted() const { return m_faulted; }
    // The usable stack, without the guard page.
    std::size_t StackSize() const { return m_stackSize; }

private:
    struct Switch;

    Fiber(Entry entry, void* arg, void* mapping, std::size_t mappingSize, std::size_t stackSize);
    void Unmap();

    Entry m_entry;
    void* m_arg;
    void* m_mapping; // guard page, then the stack
    std::size_t m_mappingSize;
    std::size_t m_stackSize;
    Fiber* m_previous = nullptr; // the current fiber when this one was resumed

    // The two ends of the switch, as the context library's handles (one
    // pointer each). They live in raw storage because a parked fiber's handle
    // must never be destroyed: destroying it would unwind the parked stack.
    alignas(void*) unsigned char m_parked[sizeof(void*)];  // this fiber, while it does not run
    alignas(void*) unsigned char m_resumer[sizeof(void*)]; // its resumer, while it runs

    // AddressSanitizer's view of the stacks on both sides of the switch.
    void* m_fakeStack = nullptr;
    const void* m_resumerBottom = nullptr;
    std::size_t m_resumerSize = 0;

    bool m_started = false;
    bool m_running = false;
    bool m_finished = false;
    bool m_faulted = false;
};

} // namespace host::fiber
