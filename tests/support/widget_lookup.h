#pragma once
// Widget tests find controls by their object names. For tests of widgets
// only: it needs Qt, which the support library does not link.

#include <QObject>
#include <QString>
#include <gtest/gtest.h>

namespace zvtest {

// The descendant of root named name, of type T; a missing one fails the test
// with its name and gives nullptr.
template <typename T> T* Child(const QObject* root, const QString& name)
{
    T* child = root->findChild<T*>(name);
    if (!child)
        ADD_FAILURE() << "no control " << name.toStdString();
    return child;
}

} // namespace zvtest
