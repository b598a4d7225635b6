/*
 * Turns a style sheet's elements into palette colours and fonts for a plain item view and its
 * headers, and can undo that. The listener snapshots the view's and headers' palettes and fonts
 * when it is created; ClearStyleAssignments puts those snapshots back, while ApplyStyleSheet
 * layers the sheet onto the view's current palette. Both throw once the view is destroyed, which
 * the guarded pointer detects. A table's or tree's horizontal header is styled as the header, and
 * only a table's vertical header counts as the row indicator.
 */
#include "platform/widgets/look/ViewStyles.h"

#include "platform/rtl/Exceptions.h"

#include <QHeaderView>
#include <QTableView>
#include <QTreeView>

namespace {

// Tables and trees keep their column headers under different accessors; any other view has none
// and its header styling is skipped.
QHeaderView* HorizontalHeader(QAbstractItemView* view)
{
    if (auto* table = qobject_cast<QTableView*>(view))
        return table->horizontalHeader();
    if (auto* tree = qobject_cast<QTreeView*>(view))
        return tree->header();
    return nullptr;
}

// Only tables have a row indicator; trees and lists get nullptr.
QHeaderView* Indicator(QAbstractItemView* view)
{
    auto* table = qobject_cast<QTableView*>(view);
    return table ? table->verticalHeader() : nullptr;
}

void ApplyHeader(QHeaderView* header, const gui::TcxStyle* style)
{
    if (!header || !style)
        return;
    QPalette palette = header->palette();
    // Both role pairs take the header style, so the header gets its colour whichever pair its
    // painting uses.
    ApplyStyleToPalette(palette, style, QPalette::Button, QPalette::ButtonText);
    ApplyStyleToPalette(palette, style, QPalette::Window, QPalette::WindowText);
    header->setPalette(palette);
    // The font is set only when the style defines one; otherwise the header keeps its current
    // font.
    if (style->HasFont)
        header->setFont(style->Font);
}

} // namespace

void ApplyStyleToPalette(QPalette& palette, const gui::TcxStyle* style, QPalette::ColorRole background,
                         QPalette::ColorRole text, bool inactiveOnly)
{
    if (!style)
        return;
    // With inactiveOnly only the Inactive group changes, which lets the Inactive element tint the
    // selection of an unfocused view without touching the focused one. An invalid colour leaves
    // its role as it was, so a style may set text only.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        if (inactiveOnly && group != QPalette::Inactive)
            continue;
        if (style->Color.isValid())
            palette.setColor(group, background, style->Color);
        if (style->TextColor.isValid())
            palette.setColor(group, text, style->TextColor);
    }
}

TItemViewStyleListener::TItemViewStyleListener(QAbstractItemView* view) : QObject(view), m_view(view)
{
    // These snapshots are what ClearStyleAssignments restores; a listener created after the view
    // was styled makes that style the baseline.
    m_palette = view->palette();
    m_font = view->font();
    if (QHeaderView* h = HorizontalHeader(view)) {
        m_headerPalette = h->palette();
        m_headerFont = h->font();
    }
    if (QHeaderView* i = Indicator(view)) {
        m_indicatorPalette = i->palette();
        m_indicatorFont = i->font();
    }
}

void TItemViewStyleListener::ClearStyleAssignments()
{
    if (!m_view)
        throw rtl::Exception(QStringLiteral("The view is gone"));
    m_sheet = nullptr;
    m_view->setPalette(m_palette);
    m_view->setFont(m_font);
    m_view->setAlternatingRowColors(false);
    if (QHeaderView* h = HorizontalHeader(m_view)) {
        h->setPalette(m_headerPalette);
        h->setFont(m_headerFont);
    }
    if (QHeaderView* i = Indicator(m_view)) {
        i->setPalette(m_indicatorPalette);
        i->setFont(m_indicatorFont);
    }
}

void TItemViewStyleListener::ApplyStyleSheet(const gui::TcxStyleSheet* sheet)
{
    if (!m_view)
        throw rtl::Exception(QStringLiteral("The view is gone"));
    // The sheet is stored even when null, and null leaves the current palette untouched rather
    // than clearing it.
    m_sheet = sheet;
    if (!sheet)
        return;
    using E = gui::TcxStyleElement;
    // Starts from the current palette, not the snapshot, so a second sheet keeps colours it leaves
    // unset; call ClearStyleAssignments first for a fresh base.
    QPalette palette = m_view->palette();
    ApplyStyleToPalette(palette, sheet->Style(E::Content), QPalette::Base, QPalette::Text);
    ApplyStyleToPalette(palette, sheet->Style(E::ContentOdd), QPalette::AlternateBase, QPalette::Text);
    ApplyStyleToPalette(palette, sheet->Style(E::Selection), QPalette::Highlight, QPalette::HighlightedText);
    ApplyStyleToPalette(palette, sheet->Style(E::Inactive), QPalette::Highlight, QPalette::HighlightedText,
                        true);
    ApplyStyleToPalette(palette, sheet->Style(E::Background), QPalette::Window, QPalette::WindowText);
    m_view->setPalette(palette);
    if (const gui::TcxStyle* content = sheet->Style(E::Content); content && content->HasFont)
        m_view->setFont(content->Font);
    // Odd-row colours only show while alternation is on, so it follows whether the sheet has a
    // ContentOdd style.
    m_view->setAlternatingRowColors(sheet->Style(E::ContentOdd) != nullptr);
    ApplyHeader(HorizontalHeader(m_view), sheet->Style(E::Header));
    ApplyHeader(Indicator(m_view), sheet->Style(E::Indicator));
}
