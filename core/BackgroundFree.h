#pragma once
// Frees plain data (records, row texts, queued deliveries) on a thread of its own, so that
// dropping tens of thousands of rows never holds the GUI thread. Only for data that owns no
// QObject or widget and touches nothing shared when it is destroyed. Frees run in the order
// handed over; the program waits for the last of them when it ends.

#include <QList>
#include <functional>
#include <memory>
#include <utility>

namespace BackgroundFree {

// Runs the free on the freeing thread.
void run(std::function<void()> freeIt);

// Deletes every pointer of the list there.
template <class T>
void deleteAll(QList<T *> &&items)
{
    if (items.isEmpty())
        return;
    run([items = std::move(items)] { qDeleteAll(items); });
}

// Destroys the value (a container of plain values) there.
template <class T>
void destroy(T &&value)
{
    auto holder = std::make_shared<T>(std::move(value));
    run([holder = std::move(holder)]() mutable { holder.reset(); });
}

// Waits until every free handed over so far is done (tests and benchmarks).
void waitForIdle();

} // namespace BackgroundFree
