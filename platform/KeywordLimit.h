#pragma once
class QLineEdit;

// Search fields take at most kMaxKeyword characters: a longer keyword cannot be searched for
// (the database's pattern limit is 50,000 bytes; 10,000 characters stay below it whatever they
// are). When a typed or pasted text reaches the limit the field says so in a tooltip.
namespace KeywordLimit {
constexpr int kMaxKeyword = 10000;
void apply(QLineEdit *field);
}
