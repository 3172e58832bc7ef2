#pragma once
// Element `index` of a window's control array `name` (the rows of a grid,
// the options of a group): the control of that name whose "index" property
// is `index`; a failure, and nullptr, when there is none.
#include <QLatin1String>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

template <class T = QWidget>
T* ControlElement(QWidget* w, const char* name, int index)
{
    for (T* c : w->findChildren<T*>(QLatin1String(name)))
        if (c->property("index").toInt() == index) return c;
    ADD_FAILURE() << name << "(" << index << ") not found";
    return nullptr;
}

}  // namespace testsupport
