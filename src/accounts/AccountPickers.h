#pragma once
// Two more search lists of the chart of accounts, with the protocol of every
// search list (SearchText in, the name chosen out, see SearchLists.h):
//   ricerca9  ledgers and ordinary accounts ("m", "cc"): the account view
//   ricerca7  customers and suppliers ("c", "f"): the stock movement prints
//             and the label window
#include "accounts/SearchLists.h"

class ricerca9 : public AccountSearchList {
    Q_OBJECT
public:
    explicit ricerca9(QWidget* parent = nullptr);
};

class ricerca7 : public AccountSearchList {
    Q_OBJECT
public:
    explicit ricerca7(QWidget* parent = nullptr);
};
