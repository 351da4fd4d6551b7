#pragma once
// Records a signal's calls in the thread the log lives in, whichever thread emits the signal.
// QSignalSpy appends in the emitting thread: a test that reads the spy while a worker thread
// still emits races with it. The log is connected queued, so each call arrives through the
// event loop of the log's thread (QTRY_* and processEvents() deliver them), in emission order.

#include <QList>
#include <QObject>
#include <QVariant>

#include <type_traits>

class SignalLog : public QObject
{
public:
    template <typename Sender, typename... Args>
    SignalLog(const Sender *sender, void (Sender::*signal)(Args...))
    {
        connect(
            sender, signal, this,
            [this](Args... args) { m_calls.append(QVariantList{QVariant::fromValue(std::decay_t<Args>(args))...}); },
            Qt::QueuedConnection);
    }

    int size() const { return m_calls.size(); }
    bool isEmpty() const { return m_calls.isEmpty(); }
    const QVariantList &first() const { return m_calls.first(); }
    const QVariantList &last() const { return m_calls.last(); }
    const QList<QVariantList> &calls() const { return m_calls; }

private:
    QList<QVariantList> m_calls;
};
