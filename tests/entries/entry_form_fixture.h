#pragma once
// Driving the entry forms as the operator does: a window opened from its
// menu key, fields entered, typed and left by Tab. Mixed over the fixture
// that holds the company (EntryFormDriving<EntriesTest>, ...).
#include <gtest/gtest.h>

#include "entries/EntryForm.h"
#include "shell/Dispatcher.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

template <class Base>
class EntryFormDriving : public Base {
protected:
    template <class W>
    W* OpenFromMenu(const char* key, const char* name)
    {
        EXPECT_TRUE(Dispatcher::IsAvailable(key)) << key;
        EXPECT_TRUE(Dispatcher::Open(key)) << key;
        auto* w = qobject_cast<W*>(Dispatcher::Instance(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    static void Enter(QWidget* field)
    {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(field, &in);
    }
    static void Leave(QWidget* field)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    }
    static void Type(QWidget* field, const QString& text)
    {
        Enter(field);
        if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->clear();
        QTest::keyClicks(field, text);
        Leave(field);
    }
    // A row of the form: account (where the form has one), taxable, VAT code.
    static void TypeRow(EntryForm* w, int row, const char* account, const char* taxable, const char* code)
    {
        if (w->accountField(row)) Type(w->accountField(row), QString::fromUtf8(account));
        Type(w->taxableField(row), QString::fromUtf8(taxable));
        Type(w->vatCodeField(row), QString::fromUtf8(code));
    }
};
