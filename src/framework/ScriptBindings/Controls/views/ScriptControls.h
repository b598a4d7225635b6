#pragma once
// The small helper objects behind the visual bindings: a control's font as a script object,
// the picture control, a form's modal state and the keeper of aligned controls.

#include <QEventLoop>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace scripting {

// TFont: a view of its control's font; changes apply to the control at once.
class TScriptFont : public QObject
{
    Q_OBJECT
public:
    // The control's font object (made on first use, a child of the control).
    static TScriptFont* Of(QWidget* control);
    QWidget* Control() const { return qobject_cast<QWidget*>(parent()); }
    QFont Font() const;
    void SetFont(const QFont& font);

private:
    explicit TScriptFont(QWidget* control);
};

// TImage: a control that draws its picture at its top left corner.
class TScriptImage : public QWidget
{
    Q_OBJECT
public:
    explicit TScriptImage(QWidget* parent = nullptr);
    ~TScriptImage() override;
    QImage* Picture() { return &m_picture; }
    // The image control whose picture `image` is (nullptr for a picture of its own).
    static TScriptImage* OwnerOf(const QImage* image);
    // After the picture changed.
    void PictureChanged();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

// A form's modal run: its result and the loop that waits for it. Watches the form for a close
// (a modal form closed by the user gives mrCancel).
class TScriptFormState : public QObject
{
    Q_OBJECT
public:
    static TScriptFormState* Of(QWidget* form);
    ~TScriptFormState() override;

    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result);
    bool RunningModal() const { return m_loop != nullptr; }
    // Shows the form modally and waits until a ModalResult ends the run.
    int RunModal();

    int Position() const { return m_position; }
    void SetPosition(int position) { m_position = position; }
    // Places the form as Position asks (centred on the screen or on the main form).
    void ApplyPosition();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TScriptFormState(QWidget* form);
    QWidget* Form() const { return qobject_cast<QWidget*>(parent()); }

    int m_modalResult = 0;
    int m_position = 0;
    QEventLoop* m_loop = nullptr;
};

// TFormBorderStyle of the script declarations.
enum TScriptBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

enum TScriptAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Lays the aligned children of one parent out whenever the parent's size or children change:
// top and bottom strips over the full width first, then left and right ones, the client
// control in what remains (the class library's order).
class TAlignKeeper : public QObject
{
    Q_OBJECT
public:
    static void SetAlign(QWidget* control, int align);
    static int Align(const QWidget* control);
    static void Realign(QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TAlignKeeper(QWidget* parent);
    bool m_busy = false;
};

} // namespace scripting
