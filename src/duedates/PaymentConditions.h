#pragma once
// The table of payment conditions (`cpag`): the record a set of choices
// stands for, and the insert, load and delete of one condition. No window
// code here; the routines open and close `cpag` themselves.
#include "archive/PaymentConditionRecord.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the operator chose on the conditions window.
struct PaymentConditionChoices {
    QString description;
    bool bankReceipt = false;     // "Ricevuta bancaria"; else "Rimessa diretta"
    int instalments = 1;          // 0 ("a vista") to 4
    int delayOption = 1;          // 1 ("30 gg.") to 5 ("150 gg.")
    int dayRule = 0;              // 0, 10, 15, 20, 30
    bool augustToMonthEnd = false;        // "Agosto a fine mese"
    bool skipAugust = false;              // "Salta mese Agosto"
    bool augustDecemberTo15th = false;    // "Agosto e Dicembre al 15 successivo"
    bool descriptionOnly = false;         // "Solo descrizione senza registrazione nello scadenzario"
};

// The record the choices stand for. A description-only condition carries an
// empty type and zeros whatever else is chosen.
PaymentConditionRecord PaymentConditionFromChoices(const PaymentConditionChoices& choices);

// The stored descriptions in description order.
QStringList PaymentConditionDescriptions();

// The condition stored under `description`; nothing when it cannot be read
// (the failure is reported).
std::optional<PaymentConditionRecord> LoadPaymentCondition(const QString& description);

enum class PaymentConditionInsert {
    Inserted,
    EmptyDescription,   // "Non è stata inserita la descrizione"
    DescriptionTaken,   // "Descrizione già registrata"
    Failed,             // an archive failure or the table full, reported; nothing stored
};

// Inserts `record` under the lowest free key "0001" to "2000". `key`, when
// given, receives the key used.
PaymentConditionInsert InsertPaymentCondition(const PaymentConditionRecord& record, QString* key = nullptr);

// The message shown for a refusal of InsertPaymentCondition; empty for the
// others.
QString PaymentConditionInsertMessage(PaymentConditionInsert result);

enum class PaymentConditionDelete {
    Deleted,
    Protected,   // "Rimessa diretta a vista" is never deleted
    Failed,      // not found or not deleted; a failed delete is reported
    InUse,       // an account names it: nothing deleted (the refusal says which)
};

// Deletes the condition `description`. Under the lock every registration
// writing due dates by it and every account card naming it take
// (archive/LockSet.h), a condition that a customer, supplier or
// agent of any company and year names is kept: InUse, `refusal` (when
// given) receives PaymentConditionInUseMessage. Nothing is shown.
PaymentConditionDelete DeletePaymentCondition(const QString& description, QString* refusal = nullptr);
