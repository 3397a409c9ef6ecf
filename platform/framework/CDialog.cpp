#include "platform/framework/CDialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "platform/framework/Accessibility.h"
#include "platform/framework/CMenu.h"
#include "platform/framework/CWinApp.h"
#include "platform/framework/CaptionBar.h"
#include "platform/framework/ClientArea.h"
#include "platform/framework/ControlFactory.h"
#include "platform/framework/DialogUnits.h"
#include "platform/framework/DialogWindow.h"
#include "platform/framework/ModalFocusReturn.h"
#include "platform/framework/ModalRuns.h"
#include "platform/framework/QtConvert.h"

namespace {
// Whether a window can be moved with the keyboard here: on Wayland a client can neither
// place its window nor hand the compositor a move that keys drive, so Move is greyed there
// rather than left waiting for keys that would end up as the window's own.
bool CanMoveByKeyboard() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {
    Destroy();
}

QWidget* CDialog::OwnerWindow() const {
    if (m_pParentWnd != nullptr && m_pParentWnd->GetSafeHwnd() != nullptr) {
        return m_pParentWnd->GetSafeHwnd()->window();
    }
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr &&
                                    app->m_pMainWnd != this &&
                                    app->m_pMainWnd->GetSafeHwnd() != nullptr) {
        return app->m_pMainWnd->GetSafeHwnd()->window();
    }
    return nullptr;
}

void CDialog::Create(const DialogTemplate& tmpl) {
    InstallAccessibility();
    m_pWindow = new DialogWindow(this, tmpl, OwnerWindow());
    Attach(m_pWindow, static_cast<int>(tmpl.nID), tmpl.dwStyle, m_pParentWnd);
    if ((tmpl.dwStyle & WS_SYSMENU) != 0) {
        CreateSystemMenu(tmpl.dwStyle);
    }
    CreateControls(tmpl);
}

void CDialog::CreateSystemMenu(DWORD dwStyle) {
    const bool minimiseBox = (dwStyle & WS_MINIMIZEBOX) != 0;
    const bool maximiseBox = (dwStyle & WS_MAXIMIZEBOX) != 0;
    const bool sizing = (dwStyle & WS_THICKFRAME) != 0;
    m_pSysMenu = std::make_unique<CMenu>();
    m_pSysMenu->CreatePopupMenu();
    m_pSysMenu->AppendMenu(MF_STRING | MF_GRAYED, SC_RESTORE, "&Restore");
    m_pSysMenu->AppendMenu(MF_STRING, SC_MOVE, "&Move");
    m_pSysMenu->AppendMenu(MF_STRING | (sizing ? 0 : MF_GRAYED), SC_SIZE, "&Size");
    if (minimiseBox || maximiseBox) {
        m_pSysMenu->AppendMenu(MF_STRING | (minimiseBox ? 0 : MF_GRAYED), SC_MINIMIZE, "Mi&nimize");
        m_pSysMenu->AppendMenu(MF_STRING | (maximiseBox ? 0 : MF_GRAYED), SC_MAXIMIZE, "Ma&ximize");
    }
    m_pSysMenu->AppendMenu(MF_SEPARATOR);
    m_pSysMenu->AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
}

QWidget* CDialog::AddControl(const DialogItem& item) {
    QWidget* widget = CreateControl(item, m_pWindow->Client(), m_pWindow->Units());
    widget->setGeometry(DialogRectToPixels(m_pWindow->Units(), item.x, item.y, item.cx, item.cy));
    auto own = std::make_unique<CWnd>();
    own->Attach(widget, item.nID, item.dwStyle, this);
    if (item.kind == ControlClass::Static) {
        own->SetWindowText(item.pszText != nullptr ? item.pszText : "");
    }
    m_items.push_back({item.nID, own.get(), std::move(own)});
    if (qobject_cast<QGroupBox*>(widget) != nullptr) {
        widget->lower();
    }
    const UINT id = static_cast<UINT>(item.nID);
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QObject::connect(button, &QPushButton::clicked, [this, id] { SendCommand(id); });
    } else if (auto* list = qobject_cast<QListWidget*>(widget);
               list != nullptr && (item.dwStyle & LBS_NOTIFY) != 0) {
        QObject::connect(list, &QListWidget::itemDoubleClicked,
                         [this, id] { SendCommand(id, LBN_DBLCLK); });
    }
    return widget;
}

void CDialog::CreateControls(const DialogTemplate& tmpl) {
    QWidget* previous = nullptr;
    QPushButton* defaultButton = nullptr;
    std::vector<QWidget*> controls;
    for (const DialogItem& item : tmpl.items) {
        QWidget* widget = AddControl(item);
        controls.push_back(widget);
        if (widget->focusPolicy() != Qt::NoFocus) {
            if (previous != nullptr) {
                QWidget::setTabOrder(previous, widget);
            }
            previous = widget;
        }
        // Of several default push buttons the last one is the dialog's default.
        if (item.kind == ControlClass::Button && (item.dwStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            defaultButton = static_cast<QPushButton*>(widget);
        }
    }
    if (defaultButton != nullptr) {
        defaultButton->setDefault(true);
    }
    NameControlsByLayout(tmpl, controls);
}

void CDialog::Destroy() {
    if (m_pWindow == nullptr) {
        return;
    }
    qApp->removeEventFilter(m_pWindow);
    ModalRuns::Leave(this);
    for (Item& item : m_items) {
        item.pWnd->Detach();
    }
    m_items.clear();
    m_pSysMenu.reset();
    DialogWindow* window = m_pWindow;
    m_pWindow = nullptr;
    Detach();
    delete window;
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
    }
}

int CDialog::DoModal() {
    const DialogTemplate* tmpl = AfxFindDialogTemplate(m_nIDTemplate);
    if (tmpl == nullptr || m_pWindow != nullptr) {
        return -1;
    }
    // Declared first, so the keyboard returns to the owner after this window is destroyed.
    const ModalFocusReturn focusReturn(OwnerWindow());
    Create(*tmpl);
    struct Cleanup {
        CDialog* dialog;
        ~Cleanup() { dialog->Destroy(); }
    } cleanup{this};

    m_nModalResult = -1;
    ModalRuns::Enter(this, [this](int nResult) { EndDialog(nResult); });
    qApp->installEventFilter(m_pWindow);
    bool ended = false;
    QObject::connect(m_pWindow, &QDialog::finished, [&ended] { ended = true; });

    const BOOL focusFirst = OnInitDialog();
    if (focusFirst) {
        for (const Item& item : m_items) {
            QWidget* widget = item.pWnd->GetSafeHwnd();
            if (widget->focusPolicy() & Qt::TabFocus) {
                widget->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    if (tmpl->x == 0 && tmpl->y == 0) {
        // A dialog without a position of its own opens centred over its owner or the screen.
        const QWidget* owner = m_pWindow->parentWidget();
        const QRect over =
            owner != nullptr ? owner->frameGeometry() : m_pWindow->screen()->availableGeometry();
        m_pWindow->move(over.center() - m_pWindow->rect().center());
    }
    if (!ended && m_nModalResult == -1) {
        m_pWindow->exec();
    }
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    if (m_pWindow != nullptr) {
        m_pWindow->done(nResult);
    }
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx{this, bSaveAndValidate};
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (UpdateData(TRUE)) {
        EndDialog(IDOK);
    }
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnSysCommand(UINT nID) {
    if (m_pWindow == nullptr) {
        return;
    }
    switch (nID & 0xFFF0) {
        case SC_CLOSE:
            SendCommand(IDCANCEL);
            break;
        case SC_MINIMIZE:
            if ((m_dwStyle & WS_MINIMIZEBOX) != 0) {
                m_pWindow->showMinimized();
            }
            break;
        case SC_RESTORE:
            m_pWindow->showNormal();
            break;
        case SC_MOVE:
            if (!CanMoveByKeyboard()) {
                break;
            }
            if (QWindow* handle = m_pWindow->windowHandle();
                handle == nullptr || !handle->startSystemMove()) {
                m_pWindow->BeginKeyboardMove();
            }
            break;
        default:
            break;
    }
}

CWnd* CDialog::GetDlgItem(int nID) const {
    for (const Item& item : m_items) {
        if (item.nID == nID) {
            return item.pWnd;
        }
    }
    return nullptr;
}

CWnd* CDialog::FindItemHolding(const QWidget* widget) const {
    for (const Item& item : m_items) {
        const QWidget* control = item.pWnd->GetSafeHwnd();
        if (control != nullptr && (control == widget || control->isAncestorOf(widget))) {
            return item.pWnd;
        }
    }
    return nullptr;
}

int CDialog::GetDefaultButtonID() const {
    for (const Item& item : m_items) {
        auto* button = qobject_cast<QPushButton*>(item.pWnd->GetSafeHwnd());
        if (button != nullptr && button->isDefault()) {
            return item.nID;
        }
    }
    return IDOK;
}

void CDialog::SetWindowText(const std::string& text) {
    if (m_pWindow == nullptr) {
        return;
    }
    m_pWindow->setWindowTitle(ToQt(text));
    if (m_pWindow->Caption() != nullptr) {
        m_pWindow->Caption()->SetText(ToQt(text));
    }
}

std::string CDialog::GetWindowText() const {
    return m_pWindow != nullptr ? FromQt(m_pWindow->windowTitle()) : std::string();
}

HICON CDialog::SetIcon(HICON hIcon, BOOL bBigIcon) {
    const HICON previous = CWnd::SetIcon(hIcon, bBigIcon);
    if (m_pWindow != nullptr) {
        if (bBigIcon) {
            m_pWindow->setWindowIcon(IconOf(hIcon));
        } else if (m_pWindow->Caption() != nullptr) {
            m_pWindow->Caption()->SetIcon(IconOf(hIcon));
        }
    }
    return previous;
}

DWORD CDialog::GetHelpContext() const {
    return HID_BASE_RESOURCE + m_nIDTemplate;
}

CMenu* CDialog::GetSystemMenu(BOOL) const {
    return m_pSysMenu.get();
}

QWidget* CDialog::GetCaptionWidget() const {
    return m_pWindow != nullptr ? m_pWindow->Caption() : nullptr;
}

QWidget* CDialog::ClientWidget() const {
    return m_pWindow != nullptr ? m_pWindow->Client() : nullptr;
}

void CDialog::ShowSystemMenu(CPoint point) {
    if (m_pSysMenu == nullptr || m_pWindow == nullptr) {
        return;
    }
    const bool minimised = m_pWindow->isMinimized();
    m_pSysMenu->EnableMenuItem(SC_RESTORE, minimised ? MF_ENABLED : MF_GRAYED);
    m_pSysMenu->EnableMenuItem(SC_MOVE, minimised || !CanMoveByKeyboard() ? MF_GRAYED : MF_ENABLED);
    if ((m_dwStyle & WS_MINIMIZEBOX) != 0) {
        m_pSysMenu->EnableMenuItem(SC_MINIMIZE, minimised ? MF_GRAYED : MF_ENABLED);
    }
    const int chosen = m_pSysMenu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                                  point.x, point.y, this);
    if (chosen != 0) {
        SendSysCommand(static_cast<UINT>(chosen));
    }
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    // F1 asks for help: the Help command goes to the main window, whose command routing
    // passes it on to the application object.
    if (pMsg->message == WM_KEYDOWN && pMsg->nKey == VK_F1 &&
        (pMsg->nModifiers & (MOD_SHIFT | MOD_CONTROL | MOD_ALT)) == 0) {
        CWinApp* app = AfxGetApp();
        CWnd* target = app != nullptr && app->m_pMainWnd != nullptr ? app->m_pMainWnd : this;
        target->SendCommand(ID_HELP);
        return TRUE;
    }
    return FALSE;
}

BOOL CDialog::OnCmdMsg(UINT nID, UINT nCode) {
    if (CWnd::OnCmdMsg(nID, nCode)) {
        return TRUE;
    }
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode);
}

CDialog* CDialog::GetFocusDialog() {
    // Only dialogs run modally in the framework.
    return static_cast<CDialog*>(ModalRuns::FocusWindow());
}

void CDialog::EndModalRuns(int nResult) {
    ModalRuns::EndAll(nResult);
}

void CDialog::EndModalWindowsAbove(const CDialog* pKeep) {
    ModalRuns::EndWindowsAbove(pKeep != nullptr ? pKeep->m_pWindow : nullptr);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.GetSafeHwnd() != nullptr) {
        return;
    }
    for (CDialog::Item& item : pDX->m_pDlgWnd->m_items) {
        if (item.nID == nIDC && item.pWnd == item.own.get()) {
            rControl.Attach(item.own->GetSafeHwnd(), nIDC, item.own->GetStyle(), pDX->m_pDlgWnd);
            item.own->Detach();
            item.pWnd = &rControl;
            return;
        }
    }
}
