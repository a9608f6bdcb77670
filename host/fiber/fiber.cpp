#include "host/fiber/fiber.h"

#include <boost/context/fiber.hpp>

#include <atomic>
#include <cassert>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define HOST_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOST_FIBER_ASAN 1
#endif
#endif

#if defined(HOST_FIBER_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace ctx = boost::context;

namespace host::fiber {

namespace {

static_assert(sizeof(ctx::fiber) == sizeof(void*), "a context handle is one pointer");

thread_local Fiber* tCurrent = nullptr;
std::atomic<std::size_t> gMappedStacks{0};

std::size_t PageSize()
{
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

ctx::fiber& Handle(unsigned char* storage)
{
    return *std::launder(reinterpret_cast<ctx::fiber*>(storage));
}

// The sanitizer must be told of every switch, or it takes the other stack's
// frames for a corrupted stack of the current one. A null save slot on the
// way out of a finished fiber lets it drop that fiber's fake stack.
void StartSwitch(void** fakeStackSave, const void* bottom, std::size_t size)
{
#if defined(HOST_FIBER_ASAN)
    __sanitizer_start_switch_fiber(fakeStackSave, bottom, size);
#else
    (void)fakeStackSave;
    (void)bottom;
    (void)size;
#endif
}

void FinishSwitch(void* fakeStack, const void** bottomOld, std::size_t* sizeOld)
{
#if defined(HOST_FIBER_ASAN)
    __sanitizer_finish_switch_fiber(fakeStack, bottomOld, sizeOld);
#else
    (void)fakeStack;
    (void)bottomOld;
    (void)sizeOld;
#endif
}

} // namespace

// What the context library calls: it hands the stack over at the first
// switch and gives it back when the entry returns. The mapping belongs to
// the fiber, so both ends only point at it.
struct Fiber::Switch
{
    Fiber* fiber;

    ctx::stack_context allocate()
    {
        ctx::stack_context stack;
        stack.size = fiber->m_stackSize;
        stack.sp = static_cast<char*>(fiber->m_mapping) + fiber->m_mappingSize;
        return stack;
    }

    void deallocate(ctx::stack_context&) noexcept { fiber->Unmap(); }

    // The body of the fiber, on its own stack.
    static ctx::fiber Run(Fiber* self, ctx::fiber&& resumer)
    {
        FinishSwitch(nullptr, &self->m_resumerBottom, &self->m_resumerSize);
        new (self->m_resumer) ctx::fiber(std::move(resumer));
        try {
            self->m_entry(self->m_arg);
        } catch (...) {
            self->m_faulted = true;
        }
        self->m_finished = true;
        StartSwitch(nullptr, self->m_resumerBottom, self->m_resumerSize);
        return std::move(Handle(self->m_resumer));
    }
};

std::size_t Fiber::MinimumStackSize()
{
    // A script coroutine may go as deep as Lua's limit of 200 nested C calls,
    // and the deepest library frames (a pattern substitution's callback
    // calling the next one, each with an 8 KiB buffer and the interpreter's
    // frames between them) take some 10 KiB a level. Engine code called from
    // scripts keeps sizeable buffers on the stack too, and the sanitizer's
    // red zones make its frames several times larger. The stack is mapped
    // without reserving memory, so only the pages a coroutine touches cost.
#if defined(HOST_FIBER_ASAN)
    return 8 * 1024 * 1024;
#else
    return 4 * 1024 * 1024;
#endif
}

std::unique_ptr<Fiber> Fiber::Create(std::size_t stackSize, Entry entry, void* arg)
{
    const std::size_t page = PageSize();
    std::size_t usable = stackSize < MinimumStackSize() ? MinimumStackSize() : stackSize;
    usable = (usable + page - 1) / page * page;
    const std::size_t total = usable + page;
    void* mapping = mmap(nullptr, total, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) {
        return nullptr;
    }
    // The lowest page stays inaccessible, so running off the stack faults at
    // once instead of writing over whatever is mapped below it.
    if (mprotect(mapping, page, PROT_NONE) != 0) {
        munmap(mapping, total);
        return nullptr;
    }
    gMappedStacks.fetch_add(1, std::memory_order_relaxed);
    return std::unique_ptr<Fiber>(new Fiber(entry, arg, mapping, total, usable));
}

Fiber::Fiber(Entry entry, void* arg, void* mapping, std::size_t mappingSize, std::size_t stackSize)
    : m_entry(entry), m_arg(arg), m_mapping(mapping), m_mappingSize(mappingSize), m_stackSize(stackSize)
{
}

Fiber::~Fiber()
{
    assert(!m_running);
    // A parked handle is deliberately left undestroyed (see m_parked); a
    // finished fiber's handles are empty and the library already gave the
    // stack back.
    Unmap();
}

void Fiber::Unmap()
{
    if (m_mapping == nullptr) {
        return;
    }
#if defined(HOST_FIBER_ASAN)
    // Frames parked on the stack leave their red zones poisoned; the address
    // range may be mapped again for something else.
    ASAN_UNPOISON_MEMORY_REGION(m_mapping, m_mappingSize);
#endif
    munmap(m_mapping, m_mappingSize);
    m_mapping = nullptr;
    gMappedStacks.fetch_sub(1, std::memory_order_relaxed);
}

void Fiber::Resume()
{
    assert(!m_running && !m_finished);
    if (!m_started) {
        m_started = true;
        Fiber* self = this;
        new (m_parked) ctx::fiber(std::allocator_arg, Switch{this}, [self](ctx::fiber&& resumer) {
            return Switch::Run(self, std::move(resumer));
        });
    }
    m_previous = tCurrent;
    tCurrent = this;
    m_running = true;

    void* fakeStack = nullptr;
    StartSwitch(&fakeStack, static_cast<char*>(m_mapping) + (m_mappingSize - m_stackSize), m_stackSize);
    ctx::fiber& parked = Handle(m_parked);
    parked = std::move(parked).resume();
    FinishSwitch(fakeStack, nullptr, nullptr);

    m_running = false;
    tCurrent = m_previous;
}

void Fiber::Suspend()
{
    Fiber* self = tCurrent;
    assert(self != nullptr);
    StartSwitch(&self->m_fakeStack, self->m_resumerBottom, self->m_resumerSize);
    ctx::fiber& resumer = Handle(self->m_resumer);
    resumer = std::move(resumer).resume();
    FinishSwitch(self->m_fakeStack, &self->m_resumerBottom, &self->m_resumerSize);
}

Fiber* Fiber::Current()
{
    return tCurrent;
}

std::size_t Fiber::MappedStacks()
{
    return gMappedStacks.load(std::memory_order_relaxed);
}

} // namespace host::fiber
