#pragma once
// The plain editors dialogs and forms hold. They keep the class library's names and the
// members callers use; data binding comes with the grid suite.

#include "platform/widgets/controls/EventChain.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>

#include <functional>
#include <vector>

class QToolButton;

// A text edit whose mask is a regular expression: only text that matches it (or could still
// become a match while typing) can be entered. An empty mask accepts anything.
//
// What the class library's mask edit offers besides, so that wrappers can add behaviour:
// - text buttons inside the edit's right end (the "×" button empties it);
// - a clear key that empties the whole text (none by default);
// - the validate-on-Enter switch (off by default): when on, an Enter on a text the mask does
//   not accept in full is refused: the edit keeps the focus and the key goes no further;
// - the key-down, key-press and change events as chains (EventChain.h), so an owner and the
//   wrappers each add and remove their own handlers.
// A key goes through, in this order: the key-down chain (a handler sets the key to 0 to take
// it), the clear key, the Enter validation, the key-press chain for the key's characters (a
// handler sets a character to 0 to take it, or changes it), and then the edit itself.
class TcxMaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    using TKeyDownChain = TcxEventChain<QObject* /*Sender*/, int& /*Key*/, Qt::KeyboardModifiers /*Shift*/>;
    using TKeyPressChain = TcxEventChain<QObject* /*Sender*/, QChar& /*Key*/>;
    using TChangeChain = TcxEventChain<QObject* /*Sender*/>;

    explicit TcxMaskEdit(QWidget* parent = nullptr);

    QString EditMask() const { return m_mask; }
    void SetEditMask(const QString& mask);
    QString Text() const { return text(); }
    void SetText(const QString& v) { setText(v); }
    int MaxLength() const { return maxLength(); }
    void SetMaxLength(int v) { setMaxLength(v); }

    // A text button after those added before; a click runs AOnClick. Owned by the edit.
    QToolButton* AddTextButton(const QString& ACaption, std::function<void()> AOnClick);
    // The "×" button: a text button that empties the edit.
    QToolButton* AddClearButton();
    // Takes one of the edit's buttons off and frees it; false for any other.
    bool RemoveButton(QToolButton* AButton);
    int ButtonCount() const { return int(m_buttons.size()); }
    QToolButton* Button(int AIndex) const;
    // What clicking the button does; nothing for a button that is disabled or not there.
    void ClickButton(int AIndex);

    // The key that empties the whole text; an empty sequence (the default) is none.
    QKeySequence ClearKey() const { return m_clearKey; }
    void SetClearKey(const QKeySequence& AKey) { m_clearKey = AKey; }
    bool ValidateOnEnter() const { return m_validateOnEnter; }
    // Switched on, the edit answers the form's question whether it keeps an Enter
    // (TEnterKeyFilter::SetKeepsEnter), replacing a question set on it before.
    void SetValidateOnEnter(bool AValue);
    // True when the mask takes the whole text (always without a mask).
    bool IsTextValid() const;

    // Every key pressed in the edit, before anything else sees it.
    TKeyDownChain OnKeyDown;
    // The characters a key types (Enter is '\r', Esc 0x1B, Backspace '\b').
    TKeyPressChain OnKeyPress;
    // Every change of the text, typed or set by code.
    TChangeChain OnChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Puts the buttons inside the right end and keeps the text clear of them.
    void PlaceButtons();

    QString m_mask;
    std::vector<QToolButton*> m_buttons;
    int m_buttonsMargin = 0; // the part of the right text margin the buttons take
    QKeySequence m_clearKey;
    bool m_validateOnEnter = false;
    bool m_keepsEnterSet = false;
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
