#pragma once
// The takings window ("mcco") and its revision ("mcco2", opened by the
// registration selector with the registration id in SearchText): the
// first-note form with nine lines of revenue account, amount, VAT code and
// VAT, a description and the "Scorporo Iva " box, writing the takings VAT
// register.
#include "entries/EntryForm.h"

EntryFormConfig TakingsConfig();
EntryFormConfig TakingsRevisionConfig();

class TakingsEntryForm : public EntryForm {
    Q_OBJECT
public:
    explicit TakingsEntryForm(EntryFormConfig config, QWidget* parent = nullptr);

protected:
    EntryWriteResult writeRegistration(const EntryInput& input) override;
    bool numberTaken(const QString&) const override { return false; }
    EntryWriteResult deleteRegistration() override;
};

class mcco : public TakingsEntryForm {
    Q_OBJECT
public:
    explicit mcco(QWidget* parent = nullptr) : TakingsEntryForm(TakingsConfig(), parent) {}
};

class mcco2 : public TakingsEntryForm {
    Q_OBJECT
public:
    explicit mcco2(QWidget* parent = nullptr) : TakingsEntryForm(TakingsRevisionConfig(), parent) {}
};
