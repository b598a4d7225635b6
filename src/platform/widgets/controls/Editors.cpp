#include "platform/widgets/controls/Editors.h"

#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

TcxMaskEdit::TcxMaskEdit(QWidget* parent) : QLineEdit(parent) {}

void TcxMaskEdit::SetEditMask(const QString& mask)
{
    m_mask = mask;
    if (mask.isEmpty()) {
        setValidator(nullptr);
        return;
    }
    auto* validator = new QRegularExpressionValidator(QRegularExpression(mask), this);
    setValidator(validator);
}

TcxDateEdit::TcxDateEdit(QWidget* parent) : QDateEdit(QDate::currentDate(), parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

namespace {

// Rows of one fixed height, drawn the default way.
class FixedHeightDelegate : public QStyledItemDelegate
{
public:
    FixedHeightDelegate(TcxListBox* list) : QStyledItemDelegate(list), m_list(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (m_list->ItemHeight() > 0)
            size.setHeight(m_list->ItemHeight());
        return size;
    }

private:
    TcxListBox* m_list;
};

} // namespace

TcxListBox::TcxListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new FixedHeightDelegate(this));
    connect(this, &QListWidget::itemDoubleClicked, this, [this] {
        if (OnDblClick)
            OnDblClick(this);
    });
}

void TcxListBox::SetItemHeight(int height)
{
    m_itemHeight = height;
    setUniformItemSizes(height > 0);
    doItemsLayout();
}

QStringList TcxListBox::Items() const
{
    QStringList lines;
    for (int i = 0; i < count(); ++i)
        lines.append(item(i)->text());
    return lines;
}

void TcxListBox::SetItems(const QStringList& lines)
{
    clear();
    addItems(lines);
}

TcxCheckListBox::TcxCheckListBox(QWidget* parent) : TcxListBox(parent) {}

void TcxCheckListBox::AddItem(const QString& caption, bool checked)
{
    auto* line = new QListWidgetItem(caption, this);
    line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
    line->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool TcxCheckListBox::Checked(int index) const
{
    const QListWidgetItem* line = item(index);
    return line && line->checkState() == Qt::Checked;
}

void TcxCheckListBox::SetChecked(int index, bool checked)
{
    if (QListWidgetItem* line = item(index))
        line->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

TcxCheckBox::TcxCheckBox(QWidget* parent) : QCheckBox(parent)
{
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}
