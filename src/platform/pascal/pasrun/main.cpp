// pasrun FILE.pas: compiles and runs a script. Exit code 1 on compile errors,
// 2 on an unhandled run-time exception, 0 otherwise.
#include "platform/pascal/Console.h"
#include "platform/pascal/Interp.h"
#include "platform/pascal/Program.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Usage errors exit with 64 and unreadable files with 66, separate from the compile and
    // run-time codes.
    if (argc < 2) {
        std::fprintf(stderr, "usage: pasrun FILE.pas\n");
        return 64;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "pasrun: cannot open %s\n", argv[1]);
        return 66;
    }
    const QString source = QString::fromUtf8(file.readAll());
    pascal::Registry& reg = pascal::Registry::Global();
    // Script console output is sent to stdout as UTF-8 bytes.
    pascal::RegisterConsole(reg, [](const QString& s) {
        const QByteArray b = s.toUtf8();
        std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    });
    pascal::Program program(reg);
    // The name passed is the file name without its directory or last extension, so tests/demo.pas
    // compiles as demo.
    if (!program.Compile(source, QFileInfo(file.fileName()).completeBaseName())) {
        std::fprintf(stderr, "%s\n", program.ErrorText().toUtf8().constData());
        return 1;
    }
    try {
        program.Run();
    } catch (const rtl::Exception& e) {
        // stdout is flushed before the message goes to stderr, so the script's output appears
        // ahead of the exception report.
        std::fflush(stdout);
        std::fprintf(stderr, "Exception %s: %s\n", e.ClassName().toUtf8().constData(),
                     e.Message().toUtf8().constData());
        return 2;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "Exception: %s\n", e.what());
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
