// Reads the value of a failed result: the program must stop there, with the failure's text
// (tests/core/CMakeLists.txt checks what it prints), instead of going on with a value that is
// not there.

#include <cstdio>

#include "core/BankResult.h"

int main()
{
    const BankResult<int> counted = BankResult<int>::failure(QStringLiteral("count:no such table"), 1);
    const int questions = *counted;
    std::printf("went on with %d questions\n", questions);
    return 0;
}
