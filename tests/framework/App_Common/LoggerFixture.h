#pragma once
// A throw-away installation (<tmp>/bin/x) with its own AppCore, so log files land in
// <tmp>/log/ and the application state can be set freely.

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class LoggerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        QDir().mkpath(tmp.path() + "/bin");
        core = std::make_unique<TAppCore>(tmp.path() + "/bin/x");
    }
    void TearDown() override { core.reset(); }

    QString Base() const { return tmp.path() + "/log/x"; }
    QString LogFile(int n) const { return Base() + QString::number(n) + ".log"; }

    // The physical lines of a log file (CRLF ends each line); empty when the file is missing.
    static QStringList FileLines(const QString& fileName)
    {
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.isEmpty() || text.endsWith("\r\n")) << fileName.toStdString();
        QStringList lines = text.split("\r\n");
        lines.removeLast();
        return lines;
    }

    static void WriteFile(const QString& fileName, const QByteArray& data)
    {
        QFile f(fileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

    static QByteArray ReadFile(const QString& fileName)
    {
        QFile f(fileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir tmp;
    std::unique_ptr<TAppCore> core;
};
