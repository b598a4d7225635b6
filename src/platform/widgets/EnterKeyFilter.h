#pragma once
// Enter moves to the next control, as Tab does, in the form the filter is installed for.
// The key is not consumed: the control that had the focus still gets it (a line edit still
// reports returnPressed), and the focus moves once the key has been handled. Nested forms
// with filters of their own move the focus once.

#include <QObject>
#include <QPointer>
#include <QWidget>

class TEnterKeyFilter : public QObject
{
    Q_OBJECT
public:
    // Installs a filter for `form`; it goes with the form.
    static TEnterKeyFilter* Install(QWidget* form);

    QWidget* Form() const { return m_form; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TEnterKeyFilter(QWidget* form);
    QPointer<QWidget> m_form;
};
