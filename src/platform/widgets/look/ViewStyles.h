#pragma once
// A style listener over any item view: a style sheet becomes the view's palette (content,
// odd rows, selection, inactive selection, background) and its headers' look (header,
// indicator). Clearing gives the view back the palette and fonts it had when attached. The
// grid widgets implement the listener themselves; plain views use this one.

#include "platform/gui/Styles.h"

#include <QAbstractItemView>
#include <QFont>
#include <QPalette>
#include <QPointer>

// Applies one style to a palette: its background to `background`, its text to `text`.
void ApplyStyleToPalette(QPalette& palette, const gui::TcxStyle* style, QPalette::ColorRole background,
                         QPalette::ColorRole text, bool inactiveOnly = false);

class TItemViewStyleListener : public QObject, public gui::IcxStyleListener
{
    Q_OBJECT
public:
    // Child of the view: it goes with the view, and the view's destruction unregisters it.
    explicit TItemViewStyleListener(QAbstractItemView* view);

    QAbstractItemView* View() const { return m_view; }
    const gui::TcxStyleSheet* Sheet() const { return m_sheet; }

    QObject* StyleListenerObject() override { return this; }
    void ClearStyleAssignments() override;
    void ApplyStyleSheet(const gui::TcxStyleSheet* sheet) override;

private:
    QPointer<QAbstractItemView> m_view;
    const gui::TcxStyleSheet* m_sheet = nullptr;
    QPalette m_palette, m_headerPalette, m_indicatorPalette;
    QFont m_font, m_headerFont, m_indicatorFont;
};
