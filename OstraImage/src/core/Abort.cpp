#include "core/Abort.h"

#include <atomic>
#include <mutex>

namespace oimg {

namespace {
struct Queries {
    OstraAbortQuery2 query2 = nullptr;
    OstraAbortQuery1 query1 = nullptr;
    void *mainForm = nullptr;
};
// Replaced as a whole under the mutex; read through an atomic pointer so the decoders never lock.
std::mutex g_mutex;
Queries g_slots[2];
std::atomic<const Queries *> g_current{nullptr};
int g_next = 0;
} // namespace

void SetAbortQueries(OstraAbortQuery2 query2, OstraAbortQuery1 query1, void *mainForm)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!query2 && !query1) {
        g_current.store(nullptr, std::memory_order_release);
        return;
    }
    // Two slots: a decode that still reads the previous set keeps valid values.
    Queries &q = g_slots[g_next];
    g_next ^= 1;
    q.query2 = query2;
    q.query1 = query1;
    q.mainForm = mainForm;
    g_current.store(&q, std::memory_order_release);
}

bool AbortRequested()
{
    const Queries *q = g_current.load(std::memory_order_acquire);
    if (!q) return false;
    if (q->query1) {
        OstraBool flag = 0;
        return q->query1(&flag) != 0 || flag != 0;
    }
    return q->query2(q->mainForm, nullptr) != 0;
}

} // namespace oimg
