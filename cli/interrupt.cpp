// The interrupt key in the endless modes.
#include "cli/interrupt.h"

#include <signal.h>

#include <atomic>

#include "driver/zephyrant_driver.h"

namespace zephyrant {
namespace {

// The handler may only touch lock-free atomics.
std::atomic<ZephyrantDriver*> g_interruptedDriver{nullptr};
// The handler reads this pointer whenever a SIGINT arrives, so the build stops here on a platform
// where loading it could take a lock.
static_assert(std::atomic<ZephyrantDriver*>::is_always_lock_free, "handler must be signal-safe");

extern "C" void cancelInterruptedDriver(int) {
    // Null before cancelOnInterrupt stores a driver and after restoreDefaultInterrupt clears it;
    // the interrupt then cancels nothing.
    ZephyrantDriver* driver = g_interruptedDriver.load();
    if (driver != nullptr) driver->cancel();
}

bool interruptIgnored() {
    struct sigaction current;
    return sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

bool cancelOnInterrupt(ZephyrantDriver* driver) {
    if (interruptIgnored()) return true;
    // Stored before the handler is installed, so an interrupt arriving just after installation
    // already finds the driver.
    g_interruptedDriver.store(driver);
    struct sigaction action = {};
    action.sa_handler = &cancelInterruptedDriver;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND puts the default action back as the handler is entered, which is what lets a
    // second interrupt end the process.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    return sigaction(SIGINT, &action, nullptr) == 0;
}

void restoreDefaultInterrupt() {
    // An inherited ignore is left alone, as cancelOnInterrupt installed nothing then.
    if (interruptIgnored()) return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    // Cleared only once the default action is back, so no handler can reach a driver about to go
    // away.
    g_interruptedDriver.store(nullptr);
}

}  // namespace zephyrant
