#include "platform/widgets/bars/StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>

TdxStatusBarPanel::TdxStatusBarPanel(QWidget* parent)
    : QFrame(parent), m_layout(new QHBoxLayout(this)), m_image(new QLabel(this)), m_text(new QLabel(this))
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    m_layout->setContentsMargins(2, 0, 2, 0);
    m_layout->setSpacing(3);
    m_image->hide();
    m_text->setTextFormat(Qt::PlainText);
    // A long message is cut at the panel's edge instead of widening the bar and its window.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_layout->addWidget(m_image);
    m_layout->addWidget(m_text, 1);
    ApplyWidth();
}

QString TdxStatusBarPanel::Text() const
{
    return m_text->text();
}

void TdxStatusBarPanel::SetText(const QString& text)
{
    m_text->setText(text);
    m_text->setToolTip(text); // the whole of a message the panel cuts
}

void TdxStatusBarPanel::SetImage(int index, const QIcon& icon)
{
    m_imageIndex = index;
    if (index < 0 || icon.isNull()) {
        m_image->clear();
        m_image->hide();
        return;
    }
    const auto* bar = qobject_cast<const TdxStatusBar*>(parentWidget());
    const QSize size = bar ? bar->ImageSize() : QSize(16, 16);
    m_image->setPixmap(icon.pixmap(size));
    m_image->show();
}

void TdxStatusBarPanel::SetFixed(bool fixed)
{
    if (m_fixed == fixed)
        return;
    m_fixed = fixed;
    ApplyWidth();
    if (auto* bar = qobject_cast<TdxStatusBar*>(parentWidget()))
        bar->Restretch(this);
}

void TdxStatusBarPanel::SetWidth(int width)
{
    m_width = width;
    ApplyWidth();
}

void TdxStatusBarPanel::SetMinWidth(int width)
{
    m_minWidth = width;
    ApplyWidth();
}

void TdxStatusBarPanel::SetControl(QWidget* control)
{
    if (m_control)
        m_control->hide();
    m_control = control;
    if (!control)
        return;
    m_image->hide();
    m_text->hide();
    m_layout->addWidget(control, 1);
    control->show();
}

void TdxStatusBarPanel::ApplyWidth()
{
    if (m_fixed) {
        setFixedWidth(qMax(m_width, m_minWidth));
        return;
    }
    setMinimumWidth(m_minWidth);
    setMaximumWidth(QWIDGETSIZE_MAX);
}

TdxStatusBar::TdxStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

// The panels outlive this part of the object (QWidget frees them later): their destroyed
// signals must no longer reach the list.
TdxStatusBar::~TdxStatusBar()
{
    for (TdxStatusBarPanel* panel : std::as_const(m_panels))
        panel->disconnect(this);
}

TdxStatusBarPanel* TdxStatusBar::AddPanel()
{
    auto* panel = new TdxStatusBarPanel(this);
    m_panels.append(panel);
    addWidget(panel, panel->Fixed() ? 0 : 1);
    connect(panel, &QObject::destroyed, this, [this, panel] { m_panels.removeAll(panel); });
    return panel;
}

void TdxStatusBar::Restretch(TdxStatusBarPanel* panel)
{
    // Stretching panels share what the fixed ones leave; QStatusBar takes the stretch only
    // when a widget is added.
    const int index = int(m_panels.indexOf(panel));
    if (index < 0)
        return;
    const bool hidden = panel->isHidden();
    removeWidget(panel);
    insertWidget(index, panel, panel->Fixed() ? 0 : 1);
    panel->setHidden(hidden);
}
