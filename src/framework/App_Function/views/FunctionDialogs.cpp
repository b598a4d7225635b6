/*
 * Thin wrappers over rtl::ModalSeam. Message boxes get a fixed caption and icon and a single Ok
 * button. The questions turn the pressed button into a bool or into the codes 6, 7 and 2. The file
 * dialogs convert the "description|pattern" filter with rtl::ConvertFilter, pass AFileName in as
 * the starting name, and overwrite it only when a file was chosen, which is when the result is not
 * empty.
 */
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/rtl/ui/ModalSeam.h"

#include <QFileInfo>

namespace {

void Show(const QString& text, const char16_t* caption, QMessageBox::Icon icon)
{
    // Ok is both the only button and the default one.
    rtl::ModalSeam::MessageBox(text, QString::fromUtf16(caption), icon, QMessageBox::Ok, QMessageBox::Ok);
}

} // namespace

void ShowOK(const QString& Msg)
{
    Show(Msg, u"消息", QMessageBox::Information);
}
void ShowWarning(const QString& Msg)
{
    Show(Msg, u"警告", QMessageBox::Warning);
}
void ShowError(const QString& Msg)
{
    Show(Msg, u"错误", QMessageBox::Critical);
}
void ShowHelp(const QString& Content)
{
    Show(Content, u"帮助", QMessageBox::Information);
}
void ShowAbout(const QString& Content)
{
    Show(Content, u"关于", QMessageBox::Information);
}

bool ShowYesNo(const QString& Msg, bool YesOrNo)
{
    // Only Yes gives true; No and closing the box give false.
    return rtl::ModalSeam::MessageBox(Msg, QStringLiteral("询问"), QMessageBox::Question,
                                      QMessageBox::Yes | QMessageBox::No,
                                      YesOrNo ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

int ShowYesNoCancel(const QString& Msg)
{
    switch (rtl::ModalSeam::MessageBox(Msg, QStringLiteral("询问"), QMessageBox::Question,
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                       QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    // Cancel, closing the box and any other result all map to IDCANCEL.
    default:
        return IDCANCEL;
    }
}

bool ShowSave(const QString& ATitle, const QString& AFilter, QString& AFileName, const QString& ADefaultExt)
{
    const QString filter = rtl::ConvertFilter(AFilter.isEmpty() ? QStringLiteral("*.*|*.*") : AFilter);
    QString chosen = rtl::ModalSeam::GetSaveFileName(ATitle, AFileName, filter);
    if (chosen.isEmpty())
        return false;
    // "report" with "xls" becomes "report.xls"; "report.csv" is kept as it is, and so is "report."
    // with its trailing dot.
    if (!ADefaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty() && !chosen.endsWith(QLatin1Char('.')))
        chosen += QLatin1Char('.') + ADefaultExt;
    AFileName = chosen;
    return true;
}

bool ShowOpen(const QString& ATitle, const QString& AFilter, QString& AFileName)
{
    // An empty filter is passed on as it is, with no "*.*" default as in ShowSave.
    const QString chosen = rtl::ModalSeam::GetOpenFileName(ATitle, AFileName, rtl::ConvertFilter(AFilter));
    if (chosen.isEmpty())
        return false;
    AFileName = chosen;
    return true;
}

bool SelectFile(const QString& AFilter, QString& AFileName)
{
    // The open dialog only accepts existing files.
    const QString chosen = rtl::ModalSeam::GetOpenFileName(QString(), AFileName, rtl::ConvertFilter(AFilter));
    if (chosen.isEmpty())
        return false;
    AFileName = chosen;
    return true;
}
