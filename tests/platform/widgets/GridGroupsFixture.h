#pragma once
// The charge table of the grid core's tests shown in a tree view over the group model, with
// the grouping, footer and menu widgets around it, offscreen.
#include "tests/platform/grid/GridFixture.h"

#include "platform/widgets/gridparts/GridColumnChooser.h"
#include "platform/widgets/gridparts/GridFooter.h"
#include "platform/widgets/gridparts/GridGroupByBox.h"
#include "platform/widgets/gridparts/GridGroupRows.h"
#include "platform/widgets/gridparts/GridPopupMenu.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

namespace gridwidgets {

using namespace gridfix;

struct GridWidgetsFixture : GridFixture
{
    std::unique_ptr<TGridGroupModel> model;
    std::unique_ptr<QWidget> window;
    QTreeView* view = nullptr;
    TcxGroupByBox* box = nullptr;
    TcxGridFooter* footer = nullptr;

    void SetUp() override
    {
        GridFixture::SetUp();
        model = MakeModel();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        view = new QTreeView;
        view->setModel(model.get());
        view->setUniformRowHeights(true);
        view->header()->setSectionsMovable(true);
        for (int c = 0; c < model->columnCount(); ++c)
            view->header()->resizeSection(c, 70);
        box = new TcxGroupByBox(model.get(), view->header());
        footer = new TcxGridFooter(model.get(), view->header(), view);
        layout->addWidget(box);
        layout->addWidget(view);
        layout->addWidget(footer);
        window->resize(640, 400);
    }
    void TearDown() override
    {
        window.reset();
        model.reset();
        // The offscreen platform's notices about window features it lacks are no faults.
        Warnings().removeIf(
            [](const QString& w) { return w.startsWith(QLatin1String("This plugin does not support")); });
        GridFixture::TearDown();
    }
    // Hands a drag event straight to the widget's handlers, as Qt's drag loop does; outside a
    // real drag the application does not deliver drop events.
    static void Deliver(QWidget* target, QEvent* event) { static_cast<QObject*>(target)->event(event); }
    void Show()
    {
        window->show();
        QCoreApplication::processEvents();
    }
    // Every action of a menu and its submenus, by text.
    static QAction* Find(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions()) {
            if (a->text() == text)
                return a;
            if (a->menu())
                if (QAction* inner = Find(a->menu(), text))
                    return inner;
        }
        return nullptr;
    }
    static QStringList Texts(QMenu* menu)
    {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
};

} // namespace gridwidgets
