// Shows the image browser, the business printer dialog, the report choice dialog or the
// progress form, for screenshots: ozy-class-forms-demo browser|printers|reporter|progress
// Pictures come from the build's image folder (<build>/image, beside bin).

#include "framework/App_Class/BusinessPrinters.h"
#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Class/views/ImageBrowseForm.h"
#include "framework/App_Class/views/PrinterDialogs.h"
#include "framework/App_Class/views/ProgressForm.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/views/AppCoreViews.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/report/views/ReportPrinters.h"
#include "platform/rtl/ui/Application.h"

#include <QDir>
#include <QPainter>
#include <QThread>

#include <cstdio>

namespace {

// A picture with a transparent border, so the checkerboard shows around it.
QImage SamplePicture(int number)
{
    // A 900 by 620 canvas cleared to transparent; the rounded rectangle is inset 60 px on every
    // side (60 + 780 = 840, 60 + 500 = 560), so a 60 px transparent frame stays around it. The
    // fill's alpha of 230 also lets the checkerboard show faintly through the blue.
    QImage image(900, 620, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(70, 130, 180, 230));
    p.setPen(QPen(Qt::darkBlue, 6));
    p.drawRoundedRect(QRect(60, 60, 780, 500), 40, 40);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(64);
    p.setFont(f);
    p.drawText(QRect(60, 60, 780, 500), Qt::AlignCenter, QStringLiteral("检查报告 第 %1 张").arg(number));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    rtl::TApplication app(argc, argv);
    InitializeApp_Common();
    InitializeApp_Common_Views();
    InitializeApp_DevExpress();
    InitializeApp_Class();
    // The first argument picks the form. With no argument, or any word other than printers,
    // reporter or progress, the image browser branch runs.
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("browser");
    if (which == QLatin1String("printers")) {
        // A PDF printer beside the system's, so the lists are not empty on a bare machine.
        report::SetPdfOutputFolder(QDir::tempPath());
        // Each name becomes a business printer entry, so the dialog has rows to show.
        for (const char* kind : {"挂号单", "门诊发票", "住院押金收据", "瓶签"})
            BusinessPrinters->RegisterBusinessPrinter(QString::fromUtf8(kind));
        std::unique_ptr<TBusinessPrinterDialog> dialog(
            TBusinessPrinterDialog::Create(nullptr, BusinessPrinters));
        // Prints OK or Cancel on standard output so a script taking screenshots can tell how the
        // dialog was closed.
        std::printf("%s\n", dialog->Execute() ? "OK" : "Cancel");
    } else if (which == QLatin1String("reporter")) {
        report::SetPdfOutputFolder(QDir::tempPath());
        TReporterSelectDialog* dialog = ReporterDialog();
        dialog->SetSelections(
            {QStringLiteral("门诊发票"), QStringLiteral("处方单"), QStringLiteral("病人腕带")});
        // On OK, the name of the chosen reporter is printed instead of OK.
        std::printf("%s\n", dialog->Execute() ? qPrintable(dialog->ReporterName()) : "Cancel");
    } else if (which == QLatin1String("progress")) {
        TProgressForm* form = ProgressForm();
        form->BeginProgress();
        // Runs 101 steps, from 0 to 100 inclusive, at 60 ms each, so about six seconds unless the
        // form reports a cancel first.
        for (int i = 0; i <= 100 && !form->Canceled(); ++i) {
            form->SetHintFmt(QStringLiteral("正在下载药品目录 %d/%d"), {i, 100});
            form->SetProgress(100, i);
            QThread::msleep(60);
        }
        form->EndProgress();
    } else {
        int number = 1;
        TImageBrowseForm::BrowseImage([&number](QObject*, TBrowseImageAction action, QImage& bitmap) {
            // Next adds one and previous subtracts one; any other action redraws the same number.
            // Nothing clamps it, so going back from 1 shows picture 0 and then negative numbers.
            number += action == baNextImage ? 1 : action == baPreviousImage ? -1 : 0;
            bitmap = SamplePicture(number);
        });
    }
    // Finalization runs in the reverse order of the initialization above.
    FinalizeApp_Class();
    FinalizeApp_DevExpress();
    FinalizeApp_Common_Views();
    FinalizeApp_Common();
    return 0;
}
