#pragma once
// Records a signal's calls from whichever thread emits it. QSignalSpy appends in the emitting
// thread without a lock: a test that reads the spy while a worker thread still emits races
// with it, and its reads after the worker ended are ordered only by Qt's own locks, which
// ThreadSanitizer does not see. Here each call is recorded in the emitting thread under a lock
// that every reader takes as well.

#include <QList>
#include <QObject>
#include <QVariant>

#include <mutex>
#include <type_traits>

class SignalLog : public QObject
{
public:
    template <typename Sender, typename Signaller, typename... Args>
    SignalLog(const Sender *sender, void (Signaller::*signal)(Args...))
    {
        connect(
            sender, signal, this,
            [this](Args... args) {
                const QVariantList call{QVariant::fromValue(std::decay_t<Args>(args))...};
                std::lock_guard<std::mutex> lock(m_lock);
                m_calls.append(call);
            },
            Qt::DirectConnection);
    }

    int size() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls.size();
    }
    bool isEmpty() const { return size() == 0; }
    QVariantList first() const { return at(0); }
    QVariantList last() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls.last();
    }
    QVariantList at(int i) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls.at(i);
    }
    QList<QVariantList> calls() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }

private:
    mutable std::mutex m_lock;
    QList<QVariantList> m_calls;
};
