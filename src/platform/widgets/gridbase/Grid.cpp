/*
 * Keeps an ordered list of levels, each with a caption and an optional view, and shows the active
 * level's view in a page stack. A tab bar of the captions sits under the pages and is visible only
 * with two or more levels. Every change to the list, a caption, a view or the active index ends in
 * LevelsChanged, which adds new views as pages, matches the tabs to the levels and shows the
 * active page. A tab click goes to SetActiveLevel, which emits activeLevelChanged. m_active is -1
 * exactly when there are no levels.
 */
#include "platform/widgets/gridbase/Grid.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

// The level is a QObject child of the grid, so the grid deletes any level still alive when it
// goes.
TcxGridLevel::TcxGridLevel(TcxGrid* grid) : QObject(grid), m_grid(grid) {}

void TcxGridLevel::SetCaption(const QString& caption)
{
    m_caption = caption;
    // m_grid is a QPointer, so it reads null after the grid is destroyed and nothing is refreshed.
    if (m_grid)
        m_grid->LevelsChanged();
}

void TcxGridLevel::SetGridView(TcxCustomGridView* view)
{
    m_view = view;
    if (m_grid)
        m_grid->LevelsChanged();
}

int TcxGridLevel::Index() const
{
    if (!m_grid)
        return -1;
    // A linear search of the grid's list; -1 when the level is not in it.
    for (int i = 0; i < m_grid->LevelCount(); ++i)
        if (m_grid->Levels(i) == this)
            return i;
    return -1;
}

TcxGrid::TcxGrid(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pages = new QStackedWidget(this);
    m_tabs = new QTabBar(this);
    m_tabs->setShape(QTabBar::RoundedSouth);
    // LevelsChanged shows the bar once there is more than one level.
    m_tabs->setVisible(false);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_tabs);
    // Tab changes made by LevelsChanged itself are signal-blocked, so only user clicks arrive
    // here.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < LevelCount())
            SetActiveLevel(m_levels[std::size_t(index)]);
    });
}

TcxGrid::~TcxGrid() = default;

TcxGridLevel* TcxGrid::CreateLevel(const QString& caption)
{
    auto* level = new TcxGridLevel(this);
    // The level is listed before SetCaption, so the refresh that SetCaption triggers already
    // counts it.
    m_levels.push_back(level);
    level->SetCaption(caption);
    // The first level becomes active; later ones leave the active index alone.
    if (m_active < 0)
        m_active = 0;
    LevelsChanged();
    return level;
}

void TcxGrid::RemoveLevel(TcxGridLevel* level)
{
    const auto it = std::find(m_levels.begin(), m_levels.end(), level);
    if (it == m_levels.end())
        return;
    m_levels.erase(it);
    // The view is only taken out of the page stack, not deleted.
    if (TcxCustomGridView* view = level->GridView())
        m_pages->removeWidget(view);
    delete level;
    // Clamps the index to the shorter list: with 3 levels, active 2, removing one gives min(2, 1)
    // = 1.
    m_active = m_levels.empty() ? -1 : std::min(m_active, LevelCount() - 1);
    LevelsChanged();
}

TcxGridLevel* TcxGrid::ActiveLevel() const
{
    return m_active >= 0 && m_active < LevelCount() ? m_levels[std::size_t(m_active)] : nullptr;
}

void TcxGrid::SetActiveLevel(TcxGridLevel* level)
{
    const auto it = std::find(m_levels.begin(), m_levels.end(), level);
    // An unknown level or the one already active changes nothing and emits nothing.
    if (it == m_levels.end() || int(it - m_levels.begin()) == m_active)
        return;
    m_active = int(it - m_levels.begin());
    // Pages and tabs are updated before the signal, so listeners see the new level already shown.
    LevelsChanged();
    Q_EMIT activeLevelChanged(level);
}

TcxCustomGridView* TcxGrid::FocusedView() const
{
    const TcxGridLevel* level = ActiveLevel();
    return level ? level->GridView() : nullptr;
}

void TcxGrid::SetFocusedView(TcxCustomGridView* view)
{
    for (TcxGridLevel* level : m_levels)
        if (level->GridView() == view) {
            SetActiveLevel(level);
            view->setFocus();
            return;
        }
}

bool TcxGrid::TabsVisible() const
{
    return LevelCount() > 1;
}

void TcxGrid::LevelsChanged()
{
    // Pages follow the levels; the tab bar shows only with more than one level.
    for (TcxGridLevel* level : m_levels)
        if (TcxCustomGridView* view = level->GridView(); view && m_pages->indexOf(view) < 0)
            m_pages->addWidget(view);
    // Blocks currentChanged while tabs are removed, added and selected, so these steps do not call
    // SetActiveLevel back.
    const QSignalBlocker block(m_tabs);
    // Existing tabs are reused; only the surplus is removed and the shortfall appended.
    while (m_tabs->count() > LevelCount())
        m_tabs->removeTab(m_tabs->count() - 1);
    for (int i = 0; i < LevelCount(); ++i) {
        if (i >= m_tabs->count())
            m_tabs->addTab(QString());
        m_tabs->setTabText(i, m_levels[std::size_t(i)]->Caption());
    }
    m_tabs->setVisible(TabsVisible());
    // m_active >= 0 means there is at least one level, so ActiveLevel is not null here.
    if (m_active >= 0) {
        m_tabs->setCurrentIndex(m_active);
        if (TcxCustomGridView* view = ActiveLevel()->GridView())
            m_pages->setCurrentWidget(view);
    }
}
