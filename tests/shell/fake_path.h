#pragma once
// A folder holding fake programs (shell scripts this user may execute), set
// as the only search path (PATH) while alive.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "test_support.h"

class FakePath {
public:
    explicit FakePath(const QStringList& programs)
        : m_saved(qgetenv("PATH"))
    {
        m_folder = QString::fromStdString(testsupport::FreshFolder(
            std::string("path-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        for (const QString& name : programs) {
            QFile file(m_folder + name);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\nexit 0\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(QDir::toNativeSeparators(m_folder)));
    }
    ~FakePath() { qputenv("PATH", m_saved); }
    FakePath(const FakePath&) = delete;
    FakePath& operator=(const FakePath&) = delete;
    // The folder, with its final "/".
    QString folder() const { return m_folder; }

private:
    QByteArray m_saved;
    QString m_folder;
};
