#pragma once
// A search box with a clear button inside its right edge and a completion popup under it that
// offers entries of a word list the owner supplies (Match::Containing: the entries containing
// the typed text, case-sensitive, in list order; Match::All: the whole list). Taking an entry by a
// click emits sendSearch(); by Up/Down and Return it only fills the box.
//
// The owner hands its key presses to keyPressDeal() and searches on Return or Enter when
// isCompleted() says no completion is pending; it calls movePopup() after its window moved.

#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStringList>

class QPushButton;
class QStringListModel;
class QKeyEvent;

class SearchLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit SearchLineEdit(QWidget *parent = nullptr);
    ~SearchLineEdit() override;

    void setWordList(const QStringList &words);
    QStringList wordList() const { return m_words; }
    enum class Match { Containing, All };
    void setMatchMode(Match match);
    void hidePopup();
    bool isCompleted() const { return m_completed; }
    void keyPressDeal(QKeyEvent *event);
    void movePopup();
    // The popup list (a frameless top-level list under the box).
    QListView *popup() const { return m_popup; }
    // The clear button inside the right edge (hidden while the box is empty).
    QPushButton *clearButton() const { return m_clear; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void sendSearch();

public slots:
    void setCompleter(const QString &text);
    void completeText(const QModelIndex &index);

private slots:
    void receiveClearText();

private:
    void placePopup();

    QStringList m_words;
    QPointer<QListView> m_popup;
    QStringListModel *m_model = nullptr;
    QPushButton *m_clear = nullptr;
    bool m_completed = true;
    Match m_matchMode = Match::Containing;
    bool m_popupUnfocused = true;
};
