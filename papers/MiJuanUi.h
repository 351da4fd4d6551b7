#pragma once
// MiJuanUi: the secret-paper page (密卷). All papers of the bank table mjCate, listed when the
// page is first shown; they open in the exam window as ExamKind::SecretPaper, and the report tab
// lists the learning records of that kind.

#include "papers/PaperPage.h"

class MiJuanUi : public PaperPage
{
    Q_OBJECT
public:
    explicit MiJuanUi(QWidget *parent = nullptr);
    static Kind kind();

    // Loads the paper list unless it is already loaded.
    void initPaperList();
};
