#pragma once
// TcxGrid: the container of grid levels. Each level shows one view; with several levels a
// tab bar of their captions chooses the one shown, with one level there is no tab bar.

#include "platform/widgets/gridbase/CustomGridView.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QStackedWidget;
class QTabBar;
class TcxGrid;

class TcxGridLevel : public QObject
{
    Q_OBJECT
public:
    explicit TcxGridLevel(TcxGrid* grid);

    TcxGrid* Grid() const { return m_grid; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    TcxCustomGridView* GridView() const { return m_view; }
    // The grid takes the view (it becomes the grid's child); the previous one is left to its owner.
    void SetGridView(TcxCustomGridView* view);
    int Index() const;

private:
    QPointer<TcxGrid> m_grid;
    QString m_caption;
    QPointer<TcxCustomGridView> m_view;
};

class TcxGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TcxGrid(QWidget* parent = nullptr);
    ~TcxGrid() override;

    TcxGridLevel* CreateLevel(const QString& caption = QString());
    int LevelCount() const { return int(m_levels.size()); }
    TcxGridLevel* Levels(int index) const { return m_levels.at(std::size_t(index)); }
    // Frees the level (its view goes with the grid's children only when the grid owns it).
    void RemoveLevel(TcxGridLevel* level);

    TcxGridLevel* ActiveLevel() const;
    void SetActiveLevel(TcxGridLevel* level);
    // The view of the active level (the grid's focused view).
    TcxCustomGridView* FocusedView() const;
    void SetFocusedView(TcxCustomGridView* view);
    bool TabsVisible() const;

Q_SIGNALS:
    void activeLevelChanged(TcxGridLevel* level);

private:
    friend class TcxGridLevel;
    void LevelsChanged();

    std::vector<TcxGridLevel*> m_levels;
    QTabBar* m_tabs;
    QStackedWidget* m_pages;
    int m_active = -1;
};
