#pragma once
// What the list, search and review tests share: the cell fixture's small bank, built once per
// test program and opened as a fresh copy for every test (openCopy()).

#include "BankFixture.h"
#include "CellFixture.h"
#include "Practice2Fixture.h"

namespace ListsFixture {

class Banks : public BankFixture::TemplateBank
{
public:
    Banks()
        : TemplateBank(CellFixture::buildTemplate)
    {
    }
    // Widget-test set-up and the template bank.
    bool build()
    {
        Practice2Fixture::initTest();
        return TemplateBank::build();
    }
};

} // namespace ListsFixture
