#include "Trayvane/App/PaintingThreads.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace pellacor::app {

int PaintingThreads::keep(QThreadPool* pool) {
    if (pool == nullptr) {
        pool = QThreadPool::globalInstance();
    }
    const int count = std::clamp(QThread::idealThreadCount(), 1, most);
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(count);
    // Each task waits until all have started, so that each has a thread of
    // its own: the pool makes a new thread only while the ones it has are
    // busy. A thread the system could not start lets the others go after a
    // moment, rather than hold them for ever.
    struct Gathering {
        std::mutex mutex;
        std::condition_variable arrived;
        int count = 0;
    };
    auto gathering = std::make_shared<Gathering>();
    for (int i = 0; i < count; ++i) {
        pool->start([gathering, count] {
            std::unique_lock lock(gathering->mutex);
            ++gathering->count;
            gathering->arrived.notify_all();
            gathering->arrived.wait_for(lock, std::chrono::seconds(1),
                                        [&] { return gathering->count >= count; });
        });
    }
    return count;
}

} // namespace pellacor::app
