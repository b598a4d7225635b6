// Differential check against Free Pascal: every corpus program must print the same text
// when compiled by `fpc -Mdelphi` and when run by pasrun.
#include "tests/support/TestSupport.h"
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString corpusDir()
{
    // Corpus programs are read from the source tree, never from the build tree.
    return testsupport::SourceDir() + QStringLiteral("/tests/platform/pascal/fpc_corpus");
}

QStringList corpus()
{
    QDir dir(corpusDir());
    // Only .pas files are listed, sorted by name, so the programs always run in the same order.
    return dir.entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name);
}

struct Result
{
    // Stays -1 when the process timed out or did not exit normally, so any nonzero assertion
    // catches both cases.
    int code = -1;
    QByteArray out, err;
};

// Runs a program to completion in the given working directory, or in the current one when dir is
// empty, and captures its exit code and both output streams.
Result runProcess(const QString& program, const QStringList& args, const QString& dir = {})
{
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    Result r;
    // Each process gets two minutes. On timeout it is killed and reaped, and the stored error says
    // so.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    // A crash reports -1 instead of whatever exit code Qt holds for an abnormal exit.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Each corpus program is compiled by fpc in Delphi mode and run. Its output is then compared byte
// for byte with pasrun's output for the same source.
TEST(PascalFpcCorpus, SameOutputAsFreePascal)
{
    const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
    // The test is skipped rather than failed when fpc is not on the PATH.
    if (fpc.isEmpty())
        GTEST_SKIP()
            << "fpc is not installed (scripts/setup installs it); the differential corpus was not run";
    const QStringList files = corpus();
    // Fails if the corpus has shrunk below eight programs, so a missing directory cannot pass
    // silently.
    ASSERT_GE(files.size(), 8);
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        // a private copy, so no corpus file can shadow a unit of the same name
        const QString work = tmp.filePath(QFileInfo(name).completeBaseName());
        // The working directory is named after the file's base name, so each program compiles in
        // its own folder.
        ASSERT_TRUE(QDir().mkpath(work));
        const QString src = work + QLatin1Char('/') + name;
        ASSERT_TRUE(QFile::copy(corpusDir() + QLatin1Char('/') + name, src));
        // -FE and -FU send the executable and compiled units into the private folder, which leaves
        // the corpus directory untouched.
        Result built = runProcess(
            fpc,
            {QStringLiteral("-Mdelphi"), QStringLiteral("-FE") + work, QStringLiteral("-FU") + work, src},
            work);
        ASSERT_EQ(built.code, 0) << built.out.toStdString() << built.err.toStdString();
        // The executable fpc produced is named after the source's base name. Its stdout is the
        // expected text.
        Result expected = runProcess(work + QLatin1Char('/') + QFileInfo(name).completeBaseName(), {}, work);
        ASSERT_EQ(expected.code, 0) << expected.err.toStdString();
        // pasrun runs the copied source in the same folder, so both programs see the same files.
        Result ours = runProcess(testsupport::BuiltProgram("pasrun"), {src}, work);
        EXPECT_EQ(ours.code, 0) << ours.err.toStdString();
        // Only stdout is compared. Differences on stderr are ignored unless pasrun also exits
        // nonzero.
        EXPECT_EQ(ours.out.toStdString(), expected.out.toStdString());
    }
}

// pasrun's exit codes: 1 for a compile error, 2 for an unhandled exception and 0 for success.
TEST(PascalFpcCorpus, PasrunExitCodes)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Writes a script into the temporary directory and returns its full path, which is used as
    // pasrun's argument.
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(tmp.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    };
    Result bad = runProcess(testsupport::BuiltProgram("pasrun"),
                            {write(QStringLiteral("bad.pas"), "begin x := 1; end.")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains("bad(1,7): Undeclared identifier: 'x'")) << bad.err.toStdString();
    Result raised = runProcess(
        testsupport::BuiltProgram("pasrun"),
        {write(QStringLiteral("raise.pas"), "begin WriteLn('a'); raise Exception.Create('boom'); end.")});
    EXPECT_EQ(raised.code, 2);
    // Output written before the exception still reaches stdout.
    EXPECT_EQ(raised.out, QByteArray("a\n"));
    EXPECT_TRUE(raised.err.contains("boom")) << raised.err.toStdString();
    Result ok = runProcess(testsupport::BuiltProgram("pasrun"),
                           {write(QStringLiteral("ok.pas"), "begin WriteLn(1 + 1); end.")});
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.out, QByteArray("2\n"));
}

} // namespace
