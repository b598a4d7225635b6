#pragma once
// The column chooser of a table grid: a small tool window listing the hidden columns by
// caption; a double click or a drag onto the header shows a column again, and a header
// dragged into the list hides its column.

#include <QListWidget>
#include <QPointer>
#include <QWidget>

class QHeaderView;

class TcxColumnChooserList : public QListWidget
{
    Q_OBJECT
public:
    using QListWidget::QListWidget;

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
};

class TcxColumnChooser : public QWidget
{
    Q_OBJECT
public:
    explicit TcxColumnChooser(QHeaderView* header, QWidget* parent = nullptr);

    // Columns the chooser never lists (the grid's own, such as a selection column).
    void SetExcludedColumns(const QList<int>& columns);
    // The listed columns in list order, and their captions.
    QList<int> ListedColumns() const;
    QStringList ListedCaptions() const;
    void ShowColumn(int column);
    void HideColumn(int column);
    void Refresh();
    QListWidget* List() const { return m_list; }

Q_SIGNALS:
    void columnShown(int column);
    void columnHidden(int column);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QHeaderView> m_header;
    TcxColumnChooserList* m_list;
    QList<int> m_excluded;
};
