#pragma once
// The windows of the articles' own data (warehouse/Articles.h):
//   REGMAG "Registrazione articolo di magazzino"     (menu key "p2")
//   VARMAG "Variazione articolo di magazzino"        ("p3")
//   ANNMAG "Annullamento articolo di magazzino"      ("p4", only alone)
//   REGSM  "Variazione scorta minima"                ("p12")
//   VARPA  "Variazione prezzo acquisto"              ("p13")
//   REGES  "Variazione esistenza iniziale"           ("p11")
//   ELMAG  "Articoli magazzino"                      ("p5")
#include "common/EntryWidgets.h"
#include "warehouse/ArticlePickers.h"
#include "warehouse/Articles.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// Shows the article registration without blocking (the buttons "Nuovo
// articolo" of other windows); an open one is brought forward.
void ShowArticleRegistration();

// The tabs of the article registration and change: "Parametri", "Listini",
// "Contabile" (registration only) and "Immagine".
class ArticleForm : public QWidget {
    Q_OBJECT
public:
    ArticleForm(bool withStock, QWidget* parent = nullptr);

    ArticleData data() const;
    // Fills the fields from an article (change window).
    void show(const ArticleRecord& article);
    // Empties what a registration or change empties afterwards: codes,
    // descriptions, unit, category, free fields, list prices, the picture
    // and the check box; the first tab is shown. The VAT code and the stock
    // fields keep what was typed.
    void clearAfterSave();

    QLineEdit* code() const { return m_code; }
    QLineEdit* barcode() const { return m_barcode; }
    QLineEdit* supplierCode() const { return m_supplierCode; }
    QComboBox* vatCode() const { return m_vatCode; }
    QTabWidget* tabs() const { return m_tabs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pictureChosen();

    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_barcode = nullptr;
    QLineEdit* m_supplierCode = nullptr;
    QLineEdit* m_description = nullptr;
    QLineEdit* m_alternative = nullptr;
    QLineEdit* m_unit = nullptr;
    QComboBox* m_vatCode = nullptr;
    QLineEdit* m_category = nullptr;
    QLineEdit* m_free1 = nullptr;
    QLineEdit* m_free2 = nullptr;
    QCheckBox* m_secondLine = nullptr;
    std::array<AmountField*, 51> m_prices{};  // 1..50
    AmountField* m_initialQuantity = nullptr;
    AmountField* m_initialValue = nullptr;
    AmountField* m_minimumStock = nullptr;
    QComboBox* m_picture = nullptr;
    QLabel* m_pictureBox = nullptr;
};

class REGMAG : public WorkWindow {
    Q_OBJECT
public:
    explicit REGMAG(QWidget* parent = nullptr);
    void registra();
    // The check run when the code field is left, and again by "Registra".
    bool checkCode();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    ArticleForm* m_form = nullptr;
};

class VARMAG : public WorkWindow {
    Q_OBJECT
public:
    explicit VARMAG(QWidget* parent = nullptr);
    // Loads the article named by the lookup field (leaving it, or a picker).
    void loadArticle();
    void registra();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    QLineEdit* m_lookup = nullptr;
    ArticleForm* m_form = nullptr;
    ArticleRecord m_loaded;  // the article as the window loaded it
};

// The windows that work on one article typed in their code field: leaving
// the field, or picking an article, looks it up and shows it; an unknown code
// beeps, gives the focus back and leaves the values shown as they are.
class ArticleCodeWindow : public WorkWindow {
    Q_OBJECT
public:
    void lookup();

protected:
    // The code field `codeName` with the picker keys `keys`, and the
    // description label "Label2".
    ArticleCodeWindow(const char* codeName, ArticleCodeKeys keys, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // What the window shows of a found article besides its description.
    virtual void showArticle(const ArticleRecord&) {}

    QLineEdit* m_code = nullptr;
    QLabel* m_description = nullptr;
};

class ANNMAG : public ArticleCodeWindow {
    Q_OBJECT
public:
    explicit ANNMAG(QWidget* parent = nullptr);
    void elimina();
};

// REGSM and VARPA: one number of an article.
class ArticleNumberWindow : public ArticleCodeWindow {
    Q_OBJECT
public:
    void conferma();

protected:
    enum class Kind { MinimumStock, PurchasePrice };
    ArticleNumberWindow(Kind kind, QWidget* parent);
    void firstShown() override;
    void showArticle(const ArticleRecord& article) override;

private:
    Kind m_kind;
    int m_decimals = 2;
    QLabel* m_current = nullptr;
    AmountField* m_value = nullptr;
    std::optional<ArticleRecord> m_shown;  // the article as the window read it
};

class REGSM : public ArticleNumberWindow {
    Q_OBJECT
public:
    explicit REGSM(QWidget* parent = nullptr);
};

class VARPA : public ArticleNumberWindow {
    Q_OBJECT
public:
    explicit VARPA(QWidget* parent = nullptr);
};

class REGES : public ArticleCodeWindow {
    Q_OBJECT
public:
    explicit REGES(QWidget* parent = nullptr);
    void changeInitialStock();

protected:
    void firstShown() override;
    void showArticle(const ArticleRecord& article) override;

private:
    QLabel* m_initialQuantity = nullptr;
    QLabel* m_initialValue = nullptr;
    AmountField* m_quantity = nullptr;
    AmountField* m_value = nullptr;
};

class ELMAG : public WorkWindow {
    Q_OBJECT
public:
    explicit ELMAG(QWidget* parent = nullptr);
    void buildList();

protected:
    void firstShown() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void rowChosen(QTreeWidgetItem* item);

    QRadioButton* m_byCode = nullptr;
    QRadioButton* m_byDescription = nullptr;
    QComboBox* m_priceList = nullptr;
    QTreeWidget* m_list = nullptr;
    bool m_saved = false;
};
