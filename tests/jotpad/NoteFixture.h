#pragma once
// The note store's operations for Jotpad's tests, each waited for in a real event loop until its
// result is delivered, as the program's pages get them.

#include "EventWait.h"
#include "jotpad/NoteStore.h"

#include <memory>
#include <optional>

namespace NoteFixture {

// ask(done) asks the store for something with done as its handler; its result.
template <class T, class Ask>
jotpad::NoteResult<T> waitFor(Ask ask)
{
    auto result = std::make_shared<std::optional<jotpad::NoteResult<T>>>();
    ask([result](const jotpad::NoteResult<T> &r) { *result = r; });
    if (!TestSupport::waitUntil([result] { return result->has_value(); }))
        return jotpad::NoteResult<T>::failure(
            jotpad::NoteError{jotpad::NoteFailure::Other, QStringLiteral("no result in time"), -1});
    return **result;
}

inline jotpad::NoteResult<void> open(const QString &path)
{
    return waitFor<void>([&path](auto done) { jotpad::NoteStore::instance().open(path, nullptr, done); });
}

inline jotpad::NoteResult<jotpad::StoredNote> store(const jotpad::NoteRecord &note)
{
    return waitFor<jotpad::StoredNote>([&note](auto done) { jotpad::NoteStore::instance().storeNote(note, nullptr, done); });
}

inline jotpad::NoteResult<void> remove(const QString &key)
{
    return waitFor<void>([&key](auto done) { jotpad::NoteStore::instance().deleteNote(key, nullptr, done); });
}

} // namespace NoteFixture
