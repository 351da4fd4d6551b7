#pragma once
// Search box: a line edit with a small clear button inside its right edge and a completion
// popup that offers entries of a word list the owner supplies (the search history, subject
// names). Taking an entry by click puts it into the box and emits sendSearch(); taking it by
// Up/Down and Return only puts it into the box.
//
// Owner protocol: setWordList (and setMatchMode), connect sendSearch() to the search action,
// hand every key press of the owner to keyPressDeal and search on Return/Enter when
// isCompleted() is true; hidePopup() when a search starts or the user clicks elsewhere.

#include <QLineEdit>
#include <QStringList>

class QListView;
class QPushButton;
class QStringListModel;

class Search_QLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit Search_QLineEdit(QWidget *parent = nullptr);
    ~Search_QLineEdit() override;

    void setWordList(const QStringList &words);
    // 0: entries that contain the typed text (case-sensitive); 1: the whole word list; any
    // other value offers nothing.
    void setMatchMode(int mode);
    void hidePopup();
    // True when no completion is pending (nothing offered, or an entry was taken).
    bool isCompleted() const { return m_completed; }
    void keyPressDeal(QKeyEvent *event);
    // Puts the popup back below the box while a completion is pending.
    void movePopup();

    bool eventFilter(QObject *watched, QEvent *event) override;

    QListView *popup() const { return m_popup; }
    QPushButton *clearButton() const { return m_clearButton; }
    QStringList wordList() const { return m_words; }

signals:
    void sendSearch();

public slots:
    void setCompleter(const QString &text);
    void completeText(const QModelIndex &index);

private slots:
    void receiveClearText();

private:
    QPoint popupPosition() const;
    void moveCurrentRow(int step);

    QStringList m_words;
    QListView *m_popup = nullptr;
    QStringListModel *m_model = nullptr;
    QPushButton *m_clearButton = nullptr;
    bool m_completed = true;
    bool m_popupUnfocused = true;
    int m_matchMode = 0;
};
