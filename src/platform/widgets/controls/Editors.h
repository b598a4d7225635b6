#pragma once
// The plain editors dialogs and forms hold. They keep the class library's names and the
// members callers use; data binding comes with the grid suite.

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>

#include <functional>

// A text edit whose mask is a regular expression: only text that matches it (or could still
// become a match while typing) can be entered. An empty mask accepts anything.
class TcxMaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TcxMaskEdit(QWidget* parent = nullptr);

    QString EditMask() const { return m_mask; }
    void SetEditMask(const QString& mask);
    QString Text() const { return text(); }
    void SetText(const QString& v) { setText(v); }

private:
    QString m_mask;
};

// A date edit with a drop-down calendar; starts on today.
class TcxDateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit TcxDateEdit(QWidget* parent = nullptr);

    QDate Date() const { return date(); }
    void SetDate(const QDate& v) { setDate(v); }
};

// A list of text lines. A fixed item height of 0 leaves rows at their natural height.
class TcxListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TcxListBox(QWidget* parent = nullptr);

    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int height);
    QStringList Items() const;
    void SetItems(const QStringList& lines);
    // -1 when no line is selected.
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index) { setCurrentRow(index); }

    std::function<void(QObject*)> OnDblClick;

private:
    int m_itemHeight = 0;
};

// A list of lines with a check box each.
class TcxCheckListBox : public TcxListBox
{
    Q_OBJECT
public:
    explicit TcxCheckListBox(QWidget* parent = nullptr);

    int Count() const { return count(); }
    void AddItem(const QString& caption, bool checked = false);
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
};

// A check box that draws no background of its own unless told to.
class TcxCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit TcxCheckBox(QWidget* parent = nullptr);

    bool Checked() const { return isChecked(); }
    void SetChecked(bool v) { setChecked(v); }
    bool Transparent() const { return !autoFillBackground(); }
    void SetTransparent(bool v) { setAutoFillBackground(!v); }

    std::function<void(QObject*)> OnClick;
};
