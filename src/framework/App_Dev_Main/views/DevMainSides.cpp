// The side panels of TDevMain and the window settings that size them.

#include "framework/App_Dev_Main/views/DevMain.h"

#include "framework/App_Common/AppCore.h"

#include <QEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <exception>

namespace {
const QString kSection = QStringLiteral("Application");
// Settings keys in m_sides index order: left, right, bottom.
const char* const kSideKeys[3] = {"LeftSide", "RightSide", "BottomSide"};
// A side narrower than this cannot be used; wider is nonsense from a broken settings file.
constexpr int kMinSideSize = 20;
constexpr int kMaxSideSize = 4000;
} // namespace

TDevTabSheet* TDevMain::SideSheetOf(QWidget* AForm) const
{
    // A form counts as docked only while its parent is a sheet of one of the three side page
    // controls; a form in a centre sheet gives null.
    auto* sheet = AForm ? qobject_cast<TDevTabSheet*>(AForm->parentWidget()) : nullptr;
    if (!sheet)
        return nullptr;
    for (const TSide& side : m_sides)
        if (sheet->PageControl() == side.Page)
            return sheet;
    return nullptr;
}

void TDevMain::AddSideForm(TMainSide ASide, QWidget* AForm)
{
    if (!AForm)
        return;
    QTabWidget* page = m_sides[ASide].Page;
    TDevTabSheet* sheet = SideSheetOf(AForm);
    // Moving to another side: the form is detached before its old sheet is deleted so it survives,
    // then it gets a new sheet; a form already on this side is left as it is.
    if (sheet && sheet->PageControl() != page) {
        AForm->hide();
        AForm->setParent(nullptr);
        delete sheet;
        sheet = nullptr;
    }
    if (!sheet) {
        sheet = new TDevTabSheet(page);
        // The tab is titled from the form's window title at the time it is added.
        page->addTab(sheet, AForm->windowTitle());
        sheet->Embed(AForm); // no border, fills the sheet
        AForm->setFont(font());
        AForm->setVisible(true);
    }
    UpdateSidePanels();
}

void TDevMain::RemoveSideForm(QWidget* AForm)
{
    TDevTabSheet* sheet = SideSheetOf(AForm);
    if (!sheet)
        return;
    AForm->hide();
    // Detached first so the form is not deleted with the sheet; it is left hidden and parentless.
    AForm->setParent(nullptr);
    delete sheet;
    UpdateSidePanels();
}

void TDevMain::UpdateSidePanels()
{
    for (TSide& side : m_sides) {
        const int pages = side.Page->count();
        // With one page the panel shows without a tab bar; from two pages on the tab bar shows as
        // well.
        side.Panel->setVisible(pages >= 1);
        side.Page->tabBar()->setVisible(pages >= 2);
    }
    // A splitter shows exactly when its panel does.
    m_horizontal->refresh();
    m_vertical->refresh();
    // The wanted sizes are applied again each time a panel appears or goes.
    ApplySideSizes();
}

QSplitterHandle* TDevMain::SideSplitter(TMainSide ASide) const
{
    switch (ASide) {
    case msLeft:
        // Handle i sits before widget i, so handle 0 is never shown.
        return m_horizontal->handle(1); // before the centre
    case msRight:
        return m_horizontal->handle(2);
    case msBottom:
        return m_vertical->handle(1);
    }
    return nullptr;
}

void TDevMain::ApplySideSizes()
{
    const int width = m_horizontal->width();
    const int left = m_sides[msLeft].Size;
    const int right = m_sides[msRight].Size;
    // The centre gets what the sides leave, at least 1: at width 1000 with both sides 185 it gets
    // 630, and at width 300 it gets 1.
    m_horizontal->setSizes({left, std::max(1, width - left - right), right});
    const int height = m_vertical->height();
    const int bottom = m_sides[msBottom].Size;
    m_vertical->setSizes({std::max(1, height - bottom), bottom});
}

void TDevMain::SideSplitterMoved()
{
    const QList<int> across = m_horizontal->sizes();
    const QList<int> down = m_vertical->sizes();
    // Only visible panels with a positive size update, so a hidden panel reporting 0 keeps its
    // wanted size.
    if (m_sides[msLeft].Panel->isVisibleTo(this) && across.value(0) > 0)
        m_sides[msLeft].Size = across.value(0);
    if (m_sides[msRight].Panel->isVisibleTo(this) && across.value(2) > 0)
        m_sides[msRight].Size = across.value(2);
    if (m_sides[msBottom].Panel->isVisibleTo(this) && down.value(1) > 0)
        m_sides[msBottom].Size = down.value(1);
}

int TDevMain::SideSize(TMainSide ASide) const
{
    return m_sides[ASide].Size;
}

bool TDevMain::eventFilter(QObject* watched, QEvent* event)
{
    // The wanted sizes take effect once the splitter has a size of its own.
    if (watched == m_horizontal && event->type() == QEvent::Resize && !m_sizesApplied &&
        m_horizontal->width() > 0) {
        // Done only once, on the first resize with a positive width; later resizes are left to the
        // stretch factors.
        m_sizesApplied = true;
        ApplySideSizes();
    }
    return TAppBaseMain::eventFilter(watched, event);
}

bool TDevMain::HideTabs() const
{
    // True only when the tab bar was hidden explicitly, as LoadWindowState does from the
    // "HideTabs" setting.
    return m_clientPage->tabBar()->isHidden();
}

void TDevMain::LoadWindowState()
{
    TAppBaseMain::LoadWindowState();
    rtl::TIniFile* ini = AppCore ? AppCore->IniFile() : nullptr;
    if (!ini)
        return;
    for (int i = 0; i < 3; ++i) {
        // The current size is the default; a value outside 20 to 4000, such as 0 or 10000, is
        // ignored.
        const int size = ini->ReadInteger(kSection, QLatin1String(kSideKeys[i]), m_sides[i].Size);
        if (size >= kMinSideSize && size <= kMaxSideSize)
            m_sides[i].Size = size;
    }
    m_clientPage->tabBar()->setVisible(!ini->ReadBool(kSection, QStringLiteral("HideTabs"), false));
    // Shows or hides the panels and applies the sizes just read.
    UpdateSidePanels();
}

void TDevMain::SaveWindowState()
{
    try {
        TAppBaseMain::SaveWindowState();
        rtl::TIniFile* ini = AppCore ? AppCore->IniFile() : nullptr;
        if (!ini)
            return;
        // Read from the splitters first so the sizes saved are those on screen now.
        SideSplitterMoved(); // the sizes as the user left them
        ini->BeginUpdate();
        for (int i = 0; i < 3; ++i)
            ini->WriteInteger(kSection, QLatin1String(kSideKeys[i]), m_sides[i].Size);
        ini->WriteBool(kSection, QStringLiteral("HideTabs"), HideTabs());
        ini->EndUpdate();
    } catch (const std::exception&) {
        // Closing the window must not fail for want of a writable settings file.
    }
}
