#pragma once
// The text box kinds: one line edit each (text, currency, calculator, spin, mask, button,
// hyperlink, folder path and colour editors).

#include "platform/widgets/dbeditors/DBCustomEdit.h"

#include <optional>

class QLineEdit;

// Text box kinds share one line edit.
class TcxDBTextEditBase : public TcxCustomEdit
{
    Q_OBJECT
public:
    QLineEdit* LineEdit() const { return m_line; }
    QString Text() const override;

protected:
    TcxDBTextEditBase(std::unique_ptr<TcxCustomEditProperties> properties, QWidget* parent,
                      QLineEdit* line = nullptr);
    void ShowValue(const rtl::Variant& value, bool editing) override;
    rtl::Variant ReadValue(bool& ok) const override;
    void ApplyReadOnly(bool readOnly) override;
    QLineEdit* m_line;
};

class TcxDBTextEdit : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBTextEdit(QWidget* parent = nullptr);
    TcxTextEditProperties* Props() const { return static_cast<TcxTextEditProperties*>(Properties()); }

protected:
    void DoApplyProperties() override;
};

class TcxDBCurrencyEdit : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBCurrencyEdit(QWidget* parent = nullptr);
    TcxCurrencyEditProperties* Props() const { return static_cast<TcxCurrencyEditProperties*>(Properties()); }

protected:
    void DoApplyProperties() override;
    void ShowValue(const rtl::Variant& value, bool editing) override;
    rtl::Variant ReadValue(bool& ok) const override;
    bool SelectsOnFocus() const override { return true; }
};

// Takes a number or an arithmetic expression (+ - * / and brackets), worked out when the
// user leaves the editor or types "=".
class TcxDBCalcEdit : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBCalcEdit(QWidget* parent = nullptr);
    TcxCalcEditProperties* Props() const { return static_cast<TcxCalcEditProperties*>(Properties()); }
    // The value of an arithmetic expression; nullopt when it is not one.
    static std::optional<double> Evaluate(const QString& expression);

protected:
    void ShowValue(const rtl::Variant& value, bool editing) override;
    rtl::Variant ReadValue(bool& ok) const override;
    bool SelectsOnFocus() const override { return true; }
};

// Up and Down step by Increment (with Ctrl by LargeIncrement), within MinValue..MaxValue.
class TcxDBSpinEdit : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBSpinEdit(QWidget* parent = nullptr);
    TcxSpinEditProperties* Props() const { return static_cast<TcxSpinEditProperties*>(Properties()); }
    void Step(int steps, bool large);

protected:
    void ShowValue(const rtl::Variant& value, bool editing) override;
    rtl::Variant ReadValue(bool& ok) const override;
    bool SelectsOnFocus() const override { return true; }
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TcxDBMaskEdit : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBMaskEdit(QWidget* parent = nullptr);
    TcxMaskEditProperties* Props() const { return static_cast<TcxMaskEditProperties*>(Properties()); }

protected:
    void DoApplyProperties() override;
};

// A text box with buttons: glyph or text buttons, each bound to an action or reporting to
// OnButtonClick. Ctrl+Enter clicks the default button.
class TcxDBButtonEdit : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBButtonEdit(QWidget* parent = nullptr);
    TcxButtonEditProperties* Props() const { return static_cast<TcxButtonEditProperties*>(Properties()); }
    int ButtonCount() const { return int(m_buttons.size()); }
    QWidget* Button(int index) const { return m_buttons.value(index); }
    void ClickButton(int index);

protected:
    void DoApplyProperties() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QWidget*> m_buttons;
};

// Ctrl+click (a single click with SingleClick) opens the address.
class TcxDBHyperLinkEdit : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBHyperLinkEdit(QWidget* parent = nullptr);
    TcxHyperLinkEditProperties* Props() const
    {
        return static_cast<TcxHyperLinkEditProperties*>(Properties());
    }

protected:
    void ShowValue(const rtl::Variant& value, bool editing) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A folder path with completion and a browse button.
class TcxDBShellComboBox : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBShellComboBox(QWidget* parent = nullptr);
    TcxShellComboBoxProperties* Props() const
    {
        return static_cast<TcxShellComboBoxProperties*>(Properties());
    }

protected:
    void DoApplyProperties() override;
};

// The value is a colour as the class library keeps it: an integer $00BBGGRR.
class TcxDBColorEdit : public TcxDBTextEditBase
{
    Q_OBJECT
public:
    explicit TcxDBColorEdit(QWidget* parent = nullptr);
    TcxColorEditProperties* Props() const { return static_cast<TcxColorEditProperties*>(Properties()); }

protected:
    void ShowValue(const rtl::Variant& value, bool editing) override;
    rtl::Variant ReadValue(bool& ok) const override;
};
