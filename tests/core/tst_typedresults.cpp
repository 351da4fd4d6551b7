// The typed edges of the data layer: what a failure is comes from its result code, a number is a
// success only when said so, and handlers attach to a kept token only. The traps that must not
// compile at all are also compiled on their own (tests/core/typed_traps.cpp).

#include <QTest>

#include <type_traits>
#include <utility>

#include "core/BankRequest.h"
#include "core/BankResult.h"
#include "core/Kinds.h"

namespace {

struct OnInt {
    void operator()(int) const {}
};
struct OnFailure {
    void operator()(const BankError &) const {}
};

// Whether handlers can be attached to a token of type Token (an lvalue or a temporary).
template <class Token, class = void>
struct CanThen : std::false_type {};
template <class Token>
struct CanThen<Token, std::void_t<decltype(std::declval<Token>().then(static_cast<QObject *>(nullptr), OnInt()))>>
    : std::true_type {};
template <class Token, class = void>
struct CanOrElse : std::false_type {};
template <class Token>
struct CanOrElse<Token, std::void_t<decltype(std::declval<Token>().orElse(static_cast<QObject *>(nullptr), OnFailure()))>>
    : std::true_type {};
template <class Token, class = void>
struct CanOnPart : std::false_type {};
template <class Token>
struct CanOnPart<Token, std::void_t<decltype(std::declval<Token>().onPart(static_cast<QObject *>(nullptr), OnInt()))>>
    : std::true_type {};

using Request = BankRequest<int, int>;
static_assert(CanThen<Request &>::value && CanOrElse<Request &>::value && CanOnPart<Request &>::value,
              "handlers attach to a kept token");
static_assert(!CanThen<Request>::value && !CanOrElse<Request>::value && !CanOnPart<Request>::value,
              "handlers on a token nobody keeps would never run: they must not compile");

// A number, a flag, an enum, a pointer: a success only when said so.
static_assert(!std::is_convertible_v<int, BankResult<int>>, "return -1; must not become a success");
static_assert(!std::is_convertible_v<bool, BankResult<bool>>, "return false; must not become a success");
static_assert(!std::is_convertible_v<AnswerState, BankResult<AnswerState>>, "an enum is a success only when said so");
static_assert(!std::is_convertible_v<int *, BankResult<int *>>, "a null pointer is a success only when said so");
static_assert(std::is_constructible_v<BankResult<int>, int>, "BankResult<int>(n) is a success");
// A record or a list converts as before; a failure always does.
static_assert(std::is_convertible_v<QVector<int>, BankResult<QVector<int>>>, "a list is a success");
static_assert(std::is_convertible_v<QString, BankResult<QString>>, "a text is a success");
static_assert(std::is_convertible_v<BankError, BankResult<int>>, "a failure converts");

} // namespace

class tst_TypedResults : public QObject
{
    Q_OBJECT

private slots:
    // What a failure is, from the database's result code (an extended code as its primary one).
    void kindByCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kind");
        QTest::newRow("read-only") << 8 << int(BankError::Kind::ReadOnly);
        QTest::newRow("read-only, extended (cannot lock)") << 8 + (1 << 8) << int(BankError::Kind::ReadOnly);
        QTest::newRow("disk full") << 13 << int(BankError::Kind::DiskFull);
        QTest::newRow("busy") << 5 << int(BankError::Kind::Busy);
        QTest::newRow("table locked") << 6 << int(BankError::Kind::Busy);
        QTest::newRow("damaged") << 11 << int(BankError::Kind::Damaged);
        QTest::newRow("not a bank") << 26 << int(BankError::Kind::Damaged);
        QTest::newRow("no such table") << 1 << int(BankError::Kind::Other);
        QTest::newRow("refused row") << 19 << int(BankError::Kind::Other);
        QTest::newRow("I/O error on sync (extended)") << 10 + (4 << 8) << int(BankError::Kind::Other);
        QTest::newRow("no code") << -1 << int(BankError::Kind::Other);
    }
    void kindByCode()
    {
        QFETCH(int, code);
        QFETCH(int, kind);
        // The words say nothing: a text that reads like another kind does not change it.
        const BankError error{QStringLiteral("update tQue set userNote=?:database or disk is full, readonly, locked"), code};
        QCOMPARE(int(error.kind()), kind);
    }

    // A number said to be a success is one; a failure keeps its text and code.
    void explicitSuccess()
    {
        const BankResult<int> none(-1);
        QVERIFY(none.ok());
        QCOMPARE(*none, -1);
        const BankResult<bool> found = BankResult<bool>::success(false);
        QVERIFY(found.ok());
        QCOMPARE(found.value(), false);
        const BankResult<int> failed = BankResult<int>::failure(QStringLiteral("count:no such table"), 1);
        QVERIFY(!failed.ok());
        QCOMPARE(failed.error(), QStringLiteral("count:no such table"));
        QCOMPARE(failed.code(), 1);
        QCOMPARE(failed.valueOr(7), 7);
    }
};

QTEST_GUILESS_MAIN(tst_TypedResults)
#include "tst_typedresults.moc"
