// Misuses of the data layer's typed edges that no compiler catches: each must stop a build with
// assertions where it happens, saying what went wrong (tests/core/CMakeLists.txt checks what it
// prints), instead of going on without a word.
//   typed_misuse failure_of_success|failure_of_value_success|handlers_on_empty_token|
//                token_in_local_variable|handlers_before_second_request|handler_without_receiver

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "core/BankRequest.h"
#include "core/BankResult.h"

namespace {

using DateRequest = BankRequest<std::optional<QString>>;

// A request as the bank reader makes it, whose work has ended at once: its value is handed over
// to the page by the event loop, in a later turn.
DateRequest examDate(QObject *reader)
{
    auto channel = std::make_shared<DateRequest::Channel>(reader);
    channel->finish(QStringLiteral("2027-04-10"));
    channel->markWorkEnded();
    return DateRequest(channel);
}

int g_handled = 0;

// A page that asks for the exam date as a newcomer writes it first.
class Page : public QObject
{
public:
    explicit Page(QObject *reader) : m_reader(reader) {}

    // The token in a local variable: it goes at the end of the function, with the handlers.
    void askInLocal()
    {
        auto token = examDate(m_reader);
        token.then(this, [](const std::optional<QString> &) { ++g_handled; })
            .orElse(this, [](const BankError &) { ++g_handled; });
    }

    // Asked a second time: the handlers attached to the member (which holds the first request)
    // before the new request is put in it.
    void askAgainBeforeTheRequest()
    {
        m_date = examDate(m_reader);
        m_date.then(this, [](const std::optional<QString> &) { ++g_handled; });
        QTimer::singleShot(50, this, [this] {
            m_date.then(this, [](const std::optional<QString> &) { ++g_handled; });
            m_date = examDate(m_reader);
        });
    }

    // A handler whose receiver is a pointer not yet set.
    void askWithoutReceiver()
    {
        QObject *receiver = nullptr;
        m_date = examDate(m_reader);
        m_date.then(receiver, [](const std::optional<QString> &) { ++g_handled; });
    }

    // The handlers attached to the member before the request is put in it.
    void askBeforeTheRequest()
    {
        m_date.then(this, [](const std::optional<QString> &) { ++g_handled; });
        m_date = examDate(m_reader);
    }

private:
    QObject *const m_reader;
    DateRequest m_date;
};

// Turns the event loop until the request's end would have been handed over, then tells how
// many handlers ran.
int runAWhile(QCoreApplication &app)
{
    QTimer::singleShot(500, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("went on: the handlers ran %d times\n", g_handled);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *which = argc > 1 ? argv[1] : "";
    if (!std::strcmp(which, "failure_of_success")) {
        const BankResult<> saved = BankResult<>::success();
        const BankError error = saved.bankError(); // handed on as a failure that did not happen
        std::printf("went on with a failure of code %d\n", error.code);
        return 0;
    }
    if (!std::strcmp(which, "failure_of_value_success")) {
        const BankResult<int> counted(3);
        const BankError error = counted.bankError();
        std::printf("went on with a failure of code %d\n", error.code);
        return 0;
    }
    QObject reader;
    Page page(&reader);
    if (!std::strcmp(which, "handlers_on_empty_token")) {
        page.askBeforeTheRequest();
        return runAWhile(app);
    }
    if (!std::strcmp(which, "handlers_before_second_request")) {
        page.askAgainBeforeTheRequest();
        return runAWhile(app);
    }
    if (!std::strcmp(which, "handler_without_receiver")) {
        page.askWithoutReceiver();
        return runAWhile(app);
    }
    if (!std::strcmp(which, "token_in_local_variable")) {
        page.askInLocal();
        return runAWhile(app);
    }
    std::fprintf(stderr, "usage: typed_misuse failure_of_success|failure_of_value_success|"
                         "handlers_on_empty_token|token_in_local_variable|handlers_before_second_request|"
                         "handler_without_receiver\n");
    return 2;
}
