/*
 * Helper QObjects hang off script-visible widgets as named direct children, found or created on
 * demand by Of. TScriptFont forwards font reads and writes to its control. TScriptFormState keeps
 * a form's ModalResult and position and runs its modal event loop, and TAlignKeeper lays children
 * out by their Align values. TScriptImage owns and paints a picture, recording the picture's
 * address in a static table so picture bindings can find the control. Event filters installed on
 * the parent widget drive dialog keys, close handling and realignment.
 */
#include "framework/ScriptBindings/Controls/views/ScriptControls.h"

#include "framework/ScriptBindings/Controls/views/PlatformWidgets.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/ui/Application.h"

#include <QChildEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace scripting {

namespace {

const char* const kAlignProperty = "scriptAlign";

} // namespace

// --- TScriptFont ------------------------------------------------------------------------------

TScriptFont::TScriptFont(QWidget* control) : QObject(control)
{
    // The object name is the key that Of looks up, among direct children only.
    setObjectName(QStringLiteral("scriptFont"));
}

TScriptFont* TScriptFont::Of(QWidget* control)
{
    // Creating through Of keeps at most one font helper per control.
    if (auto* f = control->findChild<TScriptFont*>(QStringLiteral("scriptFont"), Qt::FindDirectChildrenOnly))
        return f;
    return new TScriptFont(control);
}

QFont TScriptFont::Font() const
{
    QWidget* c = Control();
    // With no control, a default QFont is returned and SetFont does nothing.
    return c ? c->font() : QFont();
}

void TScriptFont::SetFont(const QFont& font)
{
    if (QWidget* c = Control())
        c->setFont(font);
}

// --- TScriptImage -----------------------------------------------------------------------------

namespace {

QHash<const QImage*, TScriptImage*>& ImageOwners()
{
    // Maps a picture address to its control. An entry is inserted in the constructor and removed
    // in the destructor, so it lives exactly as long as the control.
    static QHash<const QImage*, TScriptImage*> owners;
    return owners;
}

} // namespace

TScriptImage::TScriptImage(QWidget* parent) : QWidget(parent)
{
    ImageOwners().insert(&m_picture, this);
}

TScriptImage::~TScriptImage()
{
    // From here on, OwnerOf returns null for this address.
    ImageOwners().remove(&m_picture);
    // Script handles to the picture go with it.
    pascal::Registry::ObjectDestroyed(&m_picture);
}

TScriptImage* TScriptImage::OwnerOf(const QImage* image)
{
    return ImageOwners().value(image, nullptr);
}

void TScriptImage::PictureChanged()
{
    // updateGeometry lets layouts see the new sizeHint; update repaints.
    updateGeometry();
    update();
}

QSize TScriptImage::sizeHint() const
{
    // The picture's own size when it has pixels, otherwise a fixed default.
    return m_picture.isNull() ? QSize(105, 105) : m_picture.size();
}

void TScriptImage::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    // Drawn unscaled at the top-left and clipped to the widget.
    painter.drawImage(QPoint(0, 0), m_picture);
}

// --- TScriptFormState -------------------------------------------------------------------------

TScriptFormState::TScriptFormState(QWidget* form) : QObject(form)
{
    setObjectName(QStringLiteral("scriptFormState"));
    // The filter on the form itself drives close and key handling.
    form->installEventFilter(this);
}

TScriptFormState::~TScriptFormState()
{
    // A form freed while it runs modally ends its run.
    if (m_loop)
        m_loop->quit();
}

TScriptFormState* TScriptFormState::Of(QWidget* form)
{
    if (auto* s =
            form->findChild<TScriptFormState*>(QStringLiteral("scriptFormState"), Qt::FindDirectChildrenOnly))
        return s;
    return new TScriptFormState(form);
}

void TScriptFormState::SetModalResult(int result)
{
    m_modalResult = result;
    // Only a real result ends the loop; setting mrNone just records it.
    if (result != mrNone && m_loop)
        m_loop->quit();
}

int TScriptFormState::RunModal()
{
    QWidget* form = Form();
    m_modalResult = mrNone;
    ApplyPosition();
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    form->raise();
    form->activateWindow();
    QPointer<TScriptFormState> self(this);
    // If a handler that ran while the form was shown already set a result, the loop is skipped.
    if (m_modalResult == mrNone) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec(QEventLoop::DialogExec);
        if (!self)
            return mrCancel;
        m_loop = nullptr;
    }
    // Modality is reset so the form can later be shown non-modally.
    form->hide();
    form->setWindowModality(Qt::NonModal);
    return m_modalResult;
}

void TScriptFormState::ApplyPosition()
{
    QWidget* form = Form();
    if (!form->isWindow())
        return;
    QRect area;
    switch (m_position) {
    case 4: // poScreenCenter
    case 5: // poDesktopCenter
        if (QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        break;
    case 6: // poMainFormCenter
    case 7: // poOwnerFormCenter
        // A main form centres on itself using the screen instead.
        if (rtl::TApplication* app = rtl::Application(); app && app->MainForm() && app->MainForm() != form)
            area = app->MainForm()->frameGeometry();
        else if (QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        break;
    default:
        return;
    }
    if (area.isNull())
        return;
    const QSize size = form->frameGeometry().size();
    // Example: an area at x 0, 1920 wide, with a form 400 wide gives x = (1920 − 400) / 2 = 760.
    form->move(area.left() + (area.width() - size.width()) / 2,
               area.top() + (area.height() - size.height()) / 2);
}

bool TScriptFormState::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != parent())
        return QObject::eventFilter(watched, event);
    // Closing during a run with no result ends it as mrCancel. The event is not consumed, so the
    // window still closes.
    if (event->type() == QEvent::Close && m_loop && m_modalResult == mrNone)
        SetModalResult(mrCancel);
    if (event->type() == QEvent::KeyPress) {
        // Keys the focused control left alone reach the form: Esc presses the Cancel button,
        // Enter the Default one, as in a dialog.
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool escape = key == Qt::Key_Escape;
        // The first visible, enabled button found wins and the key is consumed. Cancel buttons are
        // marked by the scriptCancel property.
        if (escape || key == Qt::Key_Return || key == Qt::Key_Enter)
            for (QPushButton* b : Form()->findChildren<QPushButton*>())
                if (b->isVisibleTo(Form()) && b->isEnabled() &&
                    (escape ? b->property("scriptCancel").toBool() : b->isDefault())) {
                    b->click();
                    return true;
                }
    }
    return QObject::eventFilter(watched, event);
}

// --- TAlignKeeper -----------------------------------------------------------------------------

TAlignKeeper::TAlignKeeper(QWidget* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("scriptAlignKeeper"));
    parent->installEventFilter(this);
}

void TAlignKeeper::SetAlign(QWidget* control, int align)
{
    // Without a parent, the value is only recorded.
    control->setProperty(kAlignProperty, align);
    if (QWidget* parent = control->parentWidget()) {
        if (!parent->findChild<TAlignKeeper*>(QStringLiteral("scriptAlignKeeper"),
                                              Qt::FindDirectChildrenOnly))
            new TAlignKeeper(parent);
        Realign(parent);
    }
}

int TAlignKeeper::Align(const QWidget* control)
{
    return control->property(kAlignProperty).toInt();
}

void TAlignKeeper::Realign(QWidget* parent)
{
    // rest starts as the contents rect and shrinks with each docked child. Example: alTop with
    // height 30 in a 200×100 rect takes (0,0,200,30), and rest then starts at y 30. Docked
    // children keep their own height or width. alClient takes what is left, and children with
    // other Align values are untouched.
    QRect rest = parent->contentsRect();
    const QList<QWidget*> children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The class library's order: top, bottom, left, right, then client.
    for (int align : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (QWidget* c : children) {
            if (c->isWindow() || c->isHidden() || Align(c) != align)
                continue;
            QRect g;
            switch (align) {
            case alTop:
                g = QRect(rest.left(), rest.top(), rest.width(), c->height());
                rest.setTop(g.bottom() + 1);
                break;
            case alBottom:
                g = QRect(rest.left(), rest.bottom() + 1 - c->height(), rest.width(), c->height());
                rest.setBottom(g.top() - 1);
                break;
            case alLeft:
                g = QRect(rest.left(), rest.top(), c->width(), rest.height());
                rest.setLeft(g.right() + 1);
                break;
            case alRight:
                g = QRect(rest.right() + 1 - c->width(), rest.top(), c->width(), rest.height());
                rest.setRight(g.left() - 1);
                break;
            default:
                g = rest;
                break;
            }
            c->setGeometry(g);
        }
    }
}

bool TAlignKeeper::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    // m_busy keeps an event raised during Realign from starting a nested pass.
    if (!m_busy && watched == parent() &&
        (t == QEvent::Resize || t == QEvent::ChildAdded || t == QEvent::ChildRemoved ||
         t == QEvent::LayoutRequest)) {
        m_busy = true;
        Realign(static_cast<QWidget*>(watched));
        m_busy = false;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace scripting
