#pragma once
// The article pickers and the keys of an article-code field.
//
//   ricercam   F5  articles in description order from the typed text
//   ricercam2  F6  articles in code order from the typed text
//   ricercam7  F7  the article search window (any part of chosen fields)
//
// Every picker hands back an article code (choice()): SearchText in (the
// search window does not use it), the code chosen out ("" when closed
// without a choice).
//
// An article-code field gets its keys with InstallArticleCodeKeys:
//
//   auto* code = new QLineEdit(this); code->setObjectName("Text1");
//   InstallArticleCodeKeys(code, ArticleCodeKeys::F5F6F7, [this] { lookUpArticle(); });
//
// F5, F6 or F7 in the field: SearchText = the field's text, the field is
// emptied, the picker is shown modally, the field takes the code chosen, and
// then `afterPick` runs (the field's own lookup, for the windows that look
// the code up at once; it runs also when the picker was cancelled and the
// field is empty). While the field has the focus the help line shows
// "F5 F6 F7 ricerca facilitata" ("F5 ricerca facilitata" without F7).
//
// Inside a picker: Enter or a double click hands back the selected line's
// code and closes; Esc, or closing the window, hands back "".
#include "warehouse/ArticlePickerLines.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;

enum class ArticlePicker { ByDescription, ByCode, Search };

// The keys an article-code field answers: F5, F6 and F7, or F5 and F6 only.
enum class ArticleCodeKeys { F5F6F7, F5F6 };

// The picker a key opens in a field with `keys`; nothing for other keys.
std::optional<ArticlePicker> ArticlePickerForKey(int key, ArticleCodeKeys keys);

// Shows a picker modally: SearchText in, the code chosen returned ("" when
// closed without a choice).
QString ShowArticlePicker(ArticlePicker which);

// The protocol of a code field: SearchText = the field's text, the field
// emptied, the picker shown, the field set to the code chosen (also returned).
QString PickArticleFromField(QLineEdit* field, ArticlePicker which);

// Gives an article-code field its keys and its help line (see above).
void InstallArticleCodeKeys(QLineEdit* field, ArticleCodeKeys keys = ArticleCodeKeys::F5F6F7,
                            std::function<void()> afterPick = {});

// The window of ricercam and ricercam2. Builds its list from SearchText when
// it is created.
class ArticlePickerList : public QDialog {
    Q_OBJECT
public:
    explicit ArticlePickerList(ArticlePickerOrder order, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    // Hands back the code of the selected line ("" when none) and closes.
    void pick();
    // Hands back "" and closes.
    void cancel();
    // The code handed back: "" until a pick, and after a cancel.
    const QString& choice() const { return m_choice; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    ArticlePickerOrder m_order;
    QLabel* m_heading;
    QListWidget* m_list;
    QString m_choice;
};

class ricercam : public ArticlePickerList {
    Q_OBJECT
public:
    explicit ricercam(QWidget* parent = nullptr);
};

class ricercam2 : public ArticlePickerList {
    Q_OBJECT
public:
    explicit ricercam2(QWidget* parent = nullptr);
};
