#pragma once
// The two small editors of a data view's tool-bar row: the filter edit (a mask edit with the
// "×" text button that empties it, a clear key and a hook for navigation keys) and the
// period date edits (a display format while not focused, an edit format while focused).

#include "platform/widgets/controls/Editors.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QToolButton;

class TDataViewFilterEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TDataViewFilterEdit(QWidget* parent = nullptr);

    QString Text() const { return m_line->text(); }
    // Programmatic changes report through OnChange as typing does.
    void SetText(const QString& AText) { m_line->setText(AText); }
    int MaxLength() const { return m_line->maxLength(); }
    void SetMaxLength(int AValue) { m_line->setMaxLength(AValue); }
    // The key that empties the edit (Del by default); an empty sequence switches it off.
    QKeySequence ClearKey() const { return m_line->ClearKey(); }
    void SetClearKey(const QKeySequence& AKey) { m_line->SetClearKey(AKey); }
    // Whether the text is selected when the edit takes the focus (off by default).
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool AValue) { m_autoSelect = AValue; }

    TcxMaskEdit* LineEdit() const { return m_line; }
    QToolButton* ClearButton() const { return m_button; }
    // What the "×" button does (empties the text).
    void ClickButton();

    // Every change of the text.
    std::function<void(const QString& text)> OnChange;
    // Keys before the edit gets them; true takes the key.
    std::function<bool(int key, Qt::KeyboardModifiers modifiers)> OnKeyDown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TcxMaskEdit* m_line;
    QToolButton* m_button;
    bool m_autoSelect = false;
};

// A date edit that shows DisplayFormat and edits in EditFormat (Qt date formats).
class TDataViewDateEdit : public TcxDateEdit
{
    Q_OBJECT
public:
    explicit TDataViewDateEdit(QWidget* parent = nullptr);

    QString DisplayFormat() const { return m_displayFormat; }
    QString EditFormat() const { return m_editFormat; }
    void SetFormats(const QString& ADisplayFormat, const QString& AEditFormat);
    // Takes the typed text as the date (what leaving the edit does).
    void PostEditValue();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_displayFormat;
    QString m_editFormat;
};
