#pragma once
// A temporary installation (<root>/bin/x, log, image, ...) with an application core on it.

#include "framework/App_Common/AppCore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

class CoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = testsupport::MakeAppTree(m_dir);
    }
    void TearDown() override { m_core.reset(); }

    QString ExePath() const { return m_root + QStringLiteral("bin/x"); }
    // Writes a settings file beside the program before the core opens it.
    void WriteFile(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    void WriteConfig(const QByteArray& text) { WriteFile(ExePath() + QStringLiteral(".config.ini"), text); }
    void WriteIni(const QByteArray& text) { WriteFile(ExePath() + QStringLiteral(".ini"), text); }
    template <class T = TAppCore> T* MakeCore()
    {
        auto* core = new T(ExePath());
        m_core.reset(core);
        return core;
    }

    QTemporaryDir m_dir;
    QString m_root;
    std::unique_ptr<TAppCore> m_core;
};
