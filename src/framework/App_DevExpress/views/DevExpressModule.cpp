#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "framework/App_Common/AppCore.h"

#include <QApplication>
#include <QPalette>

TDevExpressModule* DevExpress = nullptr;

namespace {

const QString kSection = QStringLiteral("DevExpress");

// The class library keeps colours as blue-green-red integers.
QColor ColorFromTColor(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int TColorFromColor(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

} // namespace

TDevExpressModule::TDevExpressModule(QObject* owner) : QObject(owner)
{
    m_page = new TdxLayoutLookAndFeel(this, QStringLiteral("dxLayoutPage"));
    m_page->SetRootOffset(8);
    m_page->SetGroupOffset(8);
    m_page->SetItemSpacing(6);
    m_page->SetGroupCaptionFont(QStringLiteral("Tahoma"), true);

    m_pageEmbed = new TdxLayoutLookAndFeel(this, QStringLiteral("dxLayoutPageEmbed"));
    m_pageEmbed->SetRootOffset(0);
    m_pageEmbed->SetGroupOffset(8);
    m_pageEmbed->SetItemSpacing(6);
    m_pageEmbed->SetGroupCaptionFont(QStringLiteral("Tahoma"), true);

    m_dialog = new TdxLayoutLookAndFeel(this, QStringLiteral("dxLayoutDialog"));
    m_dialog->SetRootOffset(6);
    m_dialog->SetGroupOffset(4);
    m_dialog->SetItemSpacing(4);
    m_dialog->SetCaptionSpacing(4);

    m_toolbar = new TdxLayoutLookAndFeel(this, QStringLiteral("dxLayoutFeelToolbar"));
    m_toolbar->SetRootOffset(0);
    m_toolbar->SetGroupOffset(0);
    m_toolbar->SetItemSpacing(2);
    m_toolbar->SetCaptionSpacing(2);

    m_webFeel = new TdxLayoutLookAndFeel(this, QStringLiteral("dxLayoutWebFeel"));
    m_webFeel->SetStyle(lsWeb);
    m_webFeel->SetGroupCaptionFont(QStringLiteral("Tahoma"), true);

    m_fallbackBarManager = new TdxBarManager(this);
    m_fallbackBarManager->setObjectName(QStringLiteral("BarManager"));
    ReadSettings();
}

TDevExpressModule::~TDevExpressModule()
{
    WriteSettings();
}

TdxBarManager* TDevExpressModule::ActiveBarManager() const
{
    return m_barManager ? m_barManager.data() : m_fallbackBarManager;
}

void TDevExpressModule::ReadSettings()
{
    QString name = QStringLiteral("宋体");
    int size = 10;
    QColor color = qobject_cast<QApplication*>(QCoreApplication::instance())
                       ? QApplication::palette().color(QPalette::WindowText)
                       : QColor(Qt::black);
    QColor focused = ColorFromTColor(16772812);
    if (AppCore && AppCore->IniFile()) {
        const rtl::TIniFile* ini = AppCore->IniFile();
        name = ini->ReadString(kSection, QStringLiteral("FontName"), name);
        size = ini->ReadInteger(kSection, QStringLiteral("FontSize"), size);
        color =
            ColorFromTColor(ini->ReadInteger(kSection, QStringLiteral("FontColor"), TColorFromColor(color)));
        focused = ColorFromTColor(
            ini->ReadInteger(kSection, QStringLiteral("FocusedColor"), TColorFromColor(focused)));
    }
    // Windows face names reach the Linux faces through fontconfig; the CJK family keeps
    // Chinese text in a real Chinese face whatever the name resolves to.
    QFont font;
    font.setFamilies({name, QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(size > 0 ? size : 10);
    m_editStyle.Font = font;
    m_editStyle.FontColor = color;
    m_editStyle.FocusedColor = focused;
}

void TDevExpressModule::WriteSettings()
{
    if (!AppCore || !AppCore->IniFile())
        return;
    rtl::TIniFile* ini = AppCore->IniFile();
    ini->WriteString(kSection, QStringLiteral("FontName"), m_editStyle.Font.families().value(0));
    ini->WriteInteger(kSection, QStringLiteral("FontSize"), m_editStyle.Font.pointSize());
    ini->WriteInteger(kSection, QStringLiteral("FontColor"), TColorFromColor(m_editStyle.FontColor));
}

void InitializeApp_DevExpress()
{
    if (!DevExpress)
        DevExpress = new TDevExpressModule(QCoreApplication::instance());
}

void FinalizeApp_DevExpress()
{
    delete DevExpress;
    DevExpress = nullptr;
}
