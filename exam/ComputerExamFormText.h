#pragma once
// What more than one file of the exam window (ComputerExamForm*.cpp) writes on it; defined in
// ComputerExamForm.cpp.

#include <QString>

namespace ComputerExamFormText {

// The bar's count: "试题总数：%1题      已答：%2题" with the total and the answered.
extern const QString kCountText;
// The answer card's legend: its picture (ic_card_status before hand-in, ic_card_status2 after).
extern const QString kLegendStyle;

} // namespace ComputerExamFormText
