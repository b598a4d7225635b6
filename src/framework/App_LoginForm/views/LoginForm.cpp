/*
 * Implements the login dialog: an editable ID list with its own delete button, a password field
 * echoed as stars, and controls kept at designed positions anchored to the right or bottom edge as
 * the form resizes. The constructor builds the controls and records each placement through Place.
 * FormCreate then sizes the form from the settings and loads the background and logo pictures, and
 * PlaceControls applies the placements on every resize and show. OkBtnClick passes the ID and
 * password to the set TUser, counts failures up to a limit, and moves a successful ID to the top
 * of the list, which the destructor saves along with the form size.
 */
#include "framework/App_LoginForm/views/LoginForm.h"

#include "framework/App_LoginForm/User.h"
#include "framework/App_LoginForm/views/UpdateClient.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FunctionContainer.h"
#include "framework/App_Common/ImageCenter.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_Function/views/FunctionDialogs.h"
#include "framework/App_LoggerImpl/LoggerImpl.h"

#include "platform/rtl/IniFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/ui/Application.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "platform/widgets/controls/Button.h"
#include "platform/widgets/controls/EnterKeyFilter.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("LoginForm");

// The password is echoed as "*", whatever the platform style would draw.
class TStarPasswordStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QFont PixelFont(const QString& family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// A remembered size outside any sane range falls back to the designed one.
int SaneSize(int value, int minimum, int designed)
{
    // Both a missing key, which reads as the designed default, and an out-of-range value give the
    // designed size; a stored 10000, for example, returns designed.
    return value >= minimum && value <= 8192 ? value : designed;
}

} // namespace

// --- TLoginIDCombo ---

TLoginIDCombo::TLoginIDCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // Typed text is never added on Enter; the list grows only when OkBtnClick inserts an ID after
    // a successful login.
    setInsertPolicy(QComboBox::NoInsert);
    m_deleteButton = new QToolButton(this);
    m_deleteButton->setText(QStringLiteral("×"));
    m_deleteButton->setToolTip(QStringLiteral("删除"));
    // The button sits over the line edit, and a click on it must leave keyboard focus in the text.
    m_deleteButton->setFocusPolicy(Qt::NoFocus);
    m_deleteButton->setAutoRaise(true);
    m_deleteButton->setCursor(Qt::ArrowCursor);
    connect(m_deleteButton, &QToolButton::clicked, this, [this] { DeleteCurrent(); });
}

void TLoginIDCombo::DeleteCurrent()
{
    // Only an item whose text matches exactly, case included, is removed; the edit text is cleared
    // either way, then the first remaining item, if any, becomes current.
    const int index = findText(currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index >= 0)
        removeItem(index);
    setEditText(QString());
    if (count() > 0)
        setCurrentIndex(0);
}

void TLoginIDCombo::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The button is a square as tall as the edit field, at its right end: a field spanning x
    // 0..219 with height 22 gives a button at x 198..219.
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The max keeps the size positive while the field has no height yet.
    const int side = std::max(1, field.height());
    m_deleteButton->setGeometry(field.right() - side + 1, field.top(), side, side);
    // The right text margin keeps typed text from running under the button.
    if (QLineEdit* edit = lineEdit())
        edit->setTextMargins(0, 0, side, 0);
}

// --- TLoginForm ---

TLoginForm::TLoginForm(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(PixelFont(QStringLiteral("宋体"), 12));
    setMinimumSize(kMinWidth, kMinHeight);

    ImageLogin = new QLabel(this);
    ImageLogin->setAttribute(Qt::WA_TranslucentBackground);
    ImageLogo = new QLabel(this);
    ImageLogo->setAttribute(Qt::WA_TranslucentBackground);
    AppLabel = new QLabel(this);
    AppLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AppLabel->setAttribute(Qt::WA_TranslucentBackground);
    AppCaption = new QLabel(QStringLiteral("晨曦诊务"), this);
    AppCaption->setFont(PixelFont(QStringLiteral("楷体"), 29));
    AppCaption->setAttribute(Qt::WA_TranslucentBackground);
    AppCaption->adjustSize();

    const QFont big = PixelFont(QStringLiteral("宋体"), 19);
    Label1 = new QLabel(QStringLiteral("工号:"), this);
    Label1->setFont(big);
    IDCombo = new TLoginIDCombo(this);
    IDCombo->setFont(big);
    Label2 = new QLabel(QStringLiteral("密码:"), this);
    Label2->setFont(big);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setFont(big);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    // setStyle does not take ownership of the style, so parenting it to the edit deletes it with
    // the edit.
    auto* starStyle = new TStarPasswordStyle();
    starStyle->setParent(PasswordEdit);
    PasswordEdit->setStyle(starStyle);
    auto* ok = new TcxButton(this);
    ok->setText(QStringLiteral("登录"));
    ok->setFont(big);
    if (AppCore && AppCore->ImageCenter())
        ok->setIcon(QIcon(AppCore->ImageCenter()->GetBitmap(QStringLiteral("misc\\key.png"))));
    OKBtn = ok;
    auto flat = [this](const QString& caption) {
        auto* button = new TcxButton(this);
        button->setText(caption);
        button->setFlat(true);
        return button;
    };
    UpdateButton = flat(QStringLiteral("软件升级"));
    ServerButton = flat(QStringLiteral("服务器配置"));
    WaitLabel = new QLabel(this);
    WaitLabel->setObjectName(QStringLiteral("WaitLabel"));
    WaitLabel->setAttribute(Qt::WA_TranslucentBackground);

    Label1->adjustSize();
    Label2->adjustSize();
    // Place stores rectangles in design coordinates; a zero width means the control's current
    // size, used here for the logo before any picture exists.
    Place(ImageLogo, QRect(12, 12, 0, 0), false, false);
    Place(AppCaption, QRect(90, 30, AppCaption->width(), AppCaption->height()), false, false);
    // The labels were sized by adjustSize above, so their design rectangles fit their text.
    Place(Label1, QRect(638, 231, Label1->width(), Label1->height()), true, true);
    Place(IDCombo, QRect(695, 223, 242, IDCombo->sizeHint().height()), true, true);
    Place(Label2, QRect(638, 268, Label2->width(), Label2->height()), true, true);
    Place(PasswordEdit, QRect(695, 261, 242, PasswordEdit->sizeHint().height()), true, true);
    Place(OKBtn, QRect(696, 301, 241, 32), true, true);
    Place(UpdateButton, QRect(704, 343, 115, 32), false, true);
    Place(ServerButton, QRect(830, 343, 115, 32), false, true);
    Place(WaitLabel, QRect(696, 381, 260, 20), true, true);
    setTabOrder(IDCombo, PasswordEdit);
    setTabOrder(PasswordEdit, OKBtn);
    setTabOrder(OKBtn, UpdateButton);
    setTabOrder(UpdateButton, ServerButton);

    connect(OKBtn, &QPushButton::clicked, this, [this] { rtl::GuardedCall(this, [this] { OkBtnClick(); }); });
    connect(UpdateButton, &QPushButton::clicked, this,
            [this] { rtl::GuardedCall(this, [this] { UpdateButtonClick(); }); });
    connect(ServerButton, &QPushButton::clicked, this,
            [this] { rtl::GuardedCall(this, [this] { ServerButtonClick(); }); });

    // Enter in the ID box moves on to the password; Enter in the password logs in.
    TEnterKeyFilter* keys = TEnterKeyFilter::Install(this);
    keys->OnEnter = [this] {
        // The combo box's line edit passes the key on to the combo box: one Enter, one step.
        if (m_enterPending)
            return;
        m_enterPending = true;
        // Focus is read at the key press, because by the time the queued step runs it may have
        // moved.
        const bool inPassword = PasswordEdit->hasFocus();
        const bool inID = IDCombo->hasFocus();
        // Queuing lets the second delivery of the same Enter hit m_enterPending and be dropped;
        // the flag clears only when the step runs.
        QMetaObject::invokeMethod(
            this,
            [this, inPassword, inID] {
                m_enterPending = false;
                if (inPassword)
                    OKBtn->click();
                else if (inID)
                    PasswordEdit->setFocus(Qt::TabFocusReason);
                else
                    TEnterKeyFilter::FocusNext(this);
            },
            Qt::QueuedConnection);
    };

    // FormCreate runs last because it fills labels and sizes the form built above.
    FormCreate();
}

void TLoginForm::FormCreate()
{
    m_failures = 0;
    setWindowTitle(rtl::ApplicationTitle() + QStringLiteral(" 用户登录"));
    const QString id = AppCore ? AppCore->ID() : QString();
    const QString version = AppCore ? AppCore->Version() : QString();
    AppLabel->setText(QStringLiteral("AppID:") + id + QStringLiteral("  版本:") + version);

    // Without settings, or with a stored value out of range, the form takes its designed size.
    int width = kDesignWidth, height = kDesignHeight;
    if (AppCore && AppCore->IniFile()) {
        width = SaneSize(AppCore->IniFile()->ReadInteger(kSection, QStringLiteral("FormWidth"), kDesignWidth),
                         kMinWidth, kDesignWidth);
        height =
            SaneSize(AppCore->IniFile()->ReadInteger(kSection, QStringLiteral("FormHeight"), kDesignHeight),
                     kMinHeight, kDesignHeight);
    }
    resize(width, height);

    // Without AppCore there is no image path, so the form keeps no pictures.
    if (!AppCore)
        return;
    const QString loginFile = AppCore->ImagePath() + QStringLiteral("login.png");
    QPixmap login;
    if (QFile::exists(loginFile) && login.load(loginFile)) {
        ImageLogin->setPixmap(login);
        ImageLogin->resize(login.size());
        // Only a picture larger than the minimum in both directions fixes the form size; a smaller
        // one shows at the top left while the form stays resizable.
        if (login.width() > kMinWidth && login.height() > kMinHeight) {
            // The picture is the form: its size, not resizable.
            setFixedSize(login.size());
        }
    }
    const QString logoFile = AppCore->ImagePath() + QStringLiteral("logo.png");
    QPixmap logo;
    if (QFile::exists(logoFile) && logo.load(logoFile)) {
        ImageLogo->setPixmap(logo);
        ImageLogo->resize(logo.size());
    }
    ImageLogin->lower();
}

TLoginForm::~TLoginForm()
{
    // Without a settings file nothing is saved.
    if (!AppCore || !AppCore->IniFile())
        return;
    rtl::TIniFile* ini = AppCore->IniFile();
    rtl::TStringList ids;
    // Items are saved in list order, so the last successful ID comes first.
    for (int i = 0; i < IDCombo->count(); ++i)
        ids.Add(IDCombo->itemText(i));
    try {
        ini->WriteString(kSection, QStringLiteral("WorkerID"), IDCombo->currentText());
        ini->WriteString(kSection, QStringLiteral("WorkerList"), ids.CommaText());
        // When a large login picture fixed the size, that size is what gets saved.
        ini->WriteInteger(kSection, QStringLiteral("FormWidth"), width());
        ini->WriteInteger(kSection, QStringLiteral("FormHeight"), height());
    } catch (const rtl::EIniFileException&) {
        // A settings file that cannot be written must not stop the program here.
    }
}

void TLoginForm::Place(QWidget* AControl, QRect ADesign, bool AAnchorRight, bool AAnchorBottom)
{
    // A zero or negative width takes the control's size at the moment of the call.
    if (ADesign.width() <= 0)
        ADesign.setSize(AControl->size());
    m_placements.append({AControl, ADesign, AAnchorRight, AAnchorBottom});
}

void TLoginForm::PlaceControls()
{
    // AppLabel is not among the placements; it always spans the full width of the top 33 pixels.
    AppLabel->setGeometry(0, 0, width(), 33);
    for (const Placement& p : m_placements) {
        QRect r = p.Design;
        // The gap to the right edge keeps its designed value: a form 100 pixels wider than the
        // design moves IDCombo's left edge from 695 to 795.
        if (p.AnchorRight)
            r.moveLeft(width() - (kDesignWidth - p.Design.left()));
        // Likewise vertically: a form 50 pixels taller than the design moves OKBtn's top from 301
        // to 351.
        if (p.AnchorBottom)
            r.moveTop(height() - (kDesignHeight - p.Design.top()));
        // Place recorded the logo's size before any picture was loaded, so a loaded pixmap's size
        // replaces it here.
        if (p.Control == ImageLogo && !ImageLogo->pixmap().isNull())
            r.setSize(ImageLogo->pixmap().size());
        p.Control->setGeometry(r);
    }
}

void TLoginForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Both resize and show re-place the controls, since FormCreate can size the form before it is
    // ever shown.
    PlaceControls();
}

void TLoginForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    PlaceControls();
    IDCombo->setFocus();
    // Spontaneous show events come from the window system, for example on restore, so only the
    // program's own show is logged.
    if (!event->spontaneous())
        LoggerImpl()->Info(QStringLiteral("登录窗口显示"));
}

void TLoginForm::OkBtnClick()
{
    // LoginDialog sets the user through SetUser before the form runs.
    if (!m_user)
        throw rtl::Exception(QStringLiteral("没有设置登录用户"));
    const QString id = IDCombo->currentText();
    bool loggedIn = false;
    // The login blocks without processing events: the text is drawn at once, and goes when
    // the login has an answer, whichever.
    auto showWaiting = [this](const QString& text) {
        WaitLabel->setText(text);
        // repaint draws at once; update would wait for events that are not processed until the
        // login returns.
        WaitLabel->repaint();
    };
    // Its destructor runs on every way out of this method (success, rethrow or reject): it removes
    // the handler from the user so it cannot reach the form later, and empties the label.
    struct TWaitText
    {
        TLoginForm* Form;
        TUser* User;
        ~TWaitText()
        {
            if (User)
                User->OnLoginWaiting = nullptr;
            Form->WaitLabel->clear();
        }
    } waitText{this, m_user};
    m_user->OnLoginWaiting = showWaiting;
    showWaiting(QStringLiteral("正在连接服务器…"));
    try {
        // The channels' texts name the server and say what went wrong, in one sentence.
        loggedIn = m_user->DoLogin(id, PasswordEdit->text());
    } catch (const std::exception&) {
        // A failure below kMaxFailures is rethrown, so it is reported and the form stays open;
        // reaching the limit warns and rejects the form, so LoginDialog returns false.
        ++m_failures;
        if (m_failures < kMaxFailures)
            throw;
        ShowWarning(QStringLiteral("登录出错达到5次, 软件将自动关闭!"));
        reject();
        return;
    }
    // TUser::DoLogin as shown either returns true or throws; a false result from an override
    // leaves the form open without a count.
    if (!loggedIn)
        return;
    // A successful ID moves to the top with no duplicates: a list B, A followed by a login as A
    // becomes A, B.
    const int index = IDCombo->findText(id, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index >= 0)
        IDCombo->removeItem(index);
    IDCombo->insertItem(0, id);
    IDCombo->setCurrentIndex(0);
    accept();
}

void TLoginForm::UpdateButtonClick()
{
    // Nothing happens here without a function container; the function's result is not checked.
    if (AppCore && AppCore->Functions())
        AppCore->Functions()->Execute(iFunctionID_UpdateApp, {});
}

void TLoginForm::ServerButtonClick()
{
    // SelectServer itself does nothing when no ChooseServer handler is installed.
    if (m_user)
        m_user->SelectServer();
}

bool LoginDialog(TUser* AUser)
{
    // The form lives on the stack, so its destructor saves the IDs and size whether the dialog is
    // accepted or not.
    TLoginForm form;
    form.SetUser(AUser);
    return rtl::ModalSeam::ExecDialog(form) == QDialog::Accepted;
}

#include "LoginForm.moc"
