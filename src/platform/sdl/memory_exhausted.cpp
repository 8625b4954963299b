// Ending with one line when memory or a limit runs out. See memory_exhausted.h.
#include "platform/sdl/memory_exhausted.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "platform/report.h"

namespace platform::sdl {
namespace {

std::string memoryLine;  // prepared: a fault handler may only write() it
struct sigaction faultBefore[2]{};

// With less than this much room left under the address-space limit, a failed allocation is the
// likely cause of what went wrong: Mesa's driver and LLVM alone map more than 100 MiB when they
// load, and llvmpipe's and glibc's reservations come in pieces of 8 to 64 MiB.
constexpr std::size_t kRoom = std::size_t{256} << 20;

std::string why() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        return "exhausted (the address-space limit, ulimit -v " +
               std::to_string(limit.rlim_cur / 1024) + ", is reached)";
    }
    return "exhausted";
}

[[noreturn]] void endShort() {
    std::fflush(nullptr);
    (void)!write(STDERR_FILENO, memoryLine.data(), memoryLine.size());
    _exit(1);
}

void onFault(int sig, siginfo_t* info, void*) {
    if (memoryShort()) endShort();
    // Not ours: a real fault comes again at once under the handler before; one sent by a
    // process (kill -SEGV) is sent again.
    sigaction(sig, &faultBefore[sig == SIGSEGV ? 0 : 1], nullptr);
    if (info == nullptr || info->si_code <= 0) raise(sig);
}

void onTerminate() {
    try {
        if (const std::exception_ptr thrown = std::current_exception()) {
            std::rethrow_exception(thrown);
        }
        report("program", "ended by an unexpected error");
    } catch (const std::bad_alloc&) {
        endShort();
    } catch (const std::exception& e) {
        report("program", std::string("ended by an unexpected error: ") + e.what());
    } catch (...) {
        report("program", "ended by an unexpected error");
    }
    _exit(1);
}

}  // namespace

bool memoryShort() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    // A reservation only (mmap and munmap: a fault handler calls it), counted against the limit.
    void* room =
        mmap(nullptr, kRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return true;
    munmap(room, kRoom);
    return false;
}

void endOnExhaustedMemory() {
    memoryLine = reportLine("memory", why()) + "\n";
    std::set_terminate(onTerminate);
    struct sigaction fault {};
    fault.sa_sigaction = onFault;
    fault.sa_flags = SA_SIGINFO;
    sigemptyset(&fault.sa_mask);
    sigaction(SIGSEGV, &fault, &faultBefore[0]);
    sigaction(SIGBUS, &fault, &faultBefore[1]);
}

void checkMemory() {
    if (memoryShort()) endShort();
}

void endOnXError(Display* display, XErrorEvent* error) {
    if (memoryShort()) endShort();
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    report("display", "the X server refused a request (" + std::string(text) + ", request " +
                          std::to_string(error->request_code) + "." +
                          std::to_string(error->minor_code) + ")");
    std::fflush(nullptr);
    _exit(1);
}

bool threadsCanStart() {
    pthread_t thread;
    if (pthread_create(
            &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) != 0) {
        report("threads", "cannot start one (the limit of processes, ulimit -u, is reached)");
        return false;
    }
    pthread_join(thread, nullptr);
    return true;
}

}  // namespace platform::sdl
