#pragma once
// One entry of a list of the bank accounts of `cc`, as the bank movement and
// payment windows offer them: the name shown and the account's code.
#include <QString>

struct BankAccountChoice {
    QString description;
    QString code;
};
