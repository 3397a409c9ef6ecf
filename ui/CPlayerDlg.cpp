#include "ui/CPlayerDlg.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "archive/CPackFile.h"
#include "archive/ExportMember.h"
#include "platform/framework/CFileDialog.h"
#include "platform/framework/CMenu.h"
#include "platform/framework/UiService.h"
#include "playback/AudioLibrary.h"
#include "playback/TrackList.h"
#include "ui/CAboutDlg.h"
#include "ui/Resource.h"
#include "ui/SaveFailureText.h"

extern CPackFile thePack;

BOOL bPlaying = TRUE;

namespace {
constexpr char kExitTip[] = "Quits Marivenn Music Player";
constexpr char kAllFilesFilter[] = "All Files (*.*)|*.*||";
constexpr UINT kSystemCommandMask = 0xFFF0;
// Keyboard requests for the pop-up menu open it this far inside the client area.
constexpr int kKeyboardMenuOffset = 5;

// A catalogue text as one line: control characters (a newline would split a list line)
// are shown as spaces.
std::string OneLine(std::string text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = ' ';
        }
    }
    return text;
}

// What the box of a long save says: the file being written, without its folder.
std::string SavingText(const char* destination) {
    const std::string path = destination != nullptr ? destination : "";
    return "Saving \"" + path.substr(path.rfind('/') + 1) + "\"\u2026";
}

// The file name a Save proposes: the record's name without any folder part, so a catalogue
// name such as "../EVIL.MOD" never points the dialog outside its folder.
std::string ProposedFileName(const char* fileName) {
    std::string name = fileName;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    return name == "." || name == ".." ? std::string() : name;
}

std::string TrimmedRight(const char* text) {
    std::string trimmed = text;
    const std::size_t end = trimmed.find_last_not_of(" \t\n\v\f\r");
    trimmed.erase(end == std::string::npos ? 0 : end + 1);
    return trimmed;
}
}  // namespace

BEGIN_MESSAGE_MAP(CPlayerDlg, CDialog)
ON_WM_CONTEXTMENU()
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_LBN_DBLCLK(IDC_TRACKLIST, OnTrackDoubleClick)
ON_BN_CLICKED(IDC_OPEN, OnOpen)
ON_BN_CLICKED(IDC_PAUSE, OnPauseResume)
ON_BN_CLICKED(IDC_SAVE, OnSave)
END_MESSAGE_MAP()

CPlayerDlg::CPlayerDlg(CWnd* pParent)
    : CDialog(IDD_PLAYER, pParent), m_hPlayerIcon(AfxLoadIcon(IDI_PLAYER)) {}

CPlayerDlg::~CPlayerDlg() = default;

void CPlayerDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PAUSE, m_btnPause);
    DDX_Control(pDX, IDC_TRACKLIST, m_lstTracks);
}

BOOL CPlayerDlg::PreTranslateMessage(MSG* pMsg) {
    m_tooltip.RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CPlayerDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
        const std::string strAboutMenu = AfxLoadString(IDS_ABOUT_ITEM);
        if (!strAboutMenu.empty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, ID_SYS_ABOUT, strAboutMenu.c_str());
        }
    }

    SetIcon(m_hPlayerIcon, TRUE);
    SetIcon(m_hPlayerIcon, FALSE);

    // Each line keeps its track index, so the list may sort lines of three-digit numbers
    // among the two-digit ones and still play the track that was chosen.
    for (std::int32_t i = 0; pTrackList != nullptr && i <= nLastTrack; ++i) {
        const std::string line = AfxFormat("%02d: %s\t\t(%s)", i + 1,
                                           OneLine(TrimmedRight(pTrackList[i].szTitle)).c_str(),
                                           OneLine(pTrackList[i].szFileName).c_str());
        const int at = m_lstTracks.AddString(line);
        m_lstTracks.SetItemData(at, static_cast<DWORD_PTR>(i));
    }

    if (m_lstTracks.GetCount() > 0) {
        for (int line = 0; line < m_lstTracks.GetCount(); ++line) {
            if (m_lstTracks.GetItemData(line) == 0) {
                m_lstTracks.SetCurSel(line);
                break;
            }
        }
        ShowPlayingTrack(0);
    }
    MediaChanged();

    m_tooltip.Create(this);
    m_tooltip.Activate(TRUE);
    m_tooltip.AddTool(GetDlgItem(IDCANCEL), kExitTip);

    return TRUE;
}

void CPlayerDlg::OnContextMenu(CWnd*, CPoint point) {
    if (point.x == -1 && point.y == -1) {
        CRect rect;
        GetClientRect(&rect);
        ClientToScreen(&rect);
        point = {rect.left + kKeyboardMenuOffset, rect.top + kKeyboardMenuOffset};
    }

    CMenu menu;
    if (!menu.LoadMenu(IDR_POPUP)) {
        return;
    }
    CMenu* pPopup = menu.GetSubMenu(0);
    CWnd* pWndPopupOwner = this;
    while ((pWndPopupOwner->GetStyle() & WS_CHILD) != 0 && pWndPopupOwner->GetParent()) {
        pWndPopupOwner = pWndPopupOwner->GetParent();
    }
    pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, pWndPopupOwner);
    menu.DestroyMenu();
}

void CPlayerDlg::OnSysCommand(UINT nID) {
    if ((nID & kSystemCommandMask) == ID_SYS_ABOUT) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID);
    }
}

void CPlayerDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        OnIconEraseBkgnd(&dc);

        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        const int x = (rect.Width() - cxIcon + 1) / 2;
        const int y = (rect.Height() - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hPlayerIcon);
    } else {
        CDialog::OnPaint();
    }
}

HICON CPlayerDlg::OnQueryDragIcon() {
    return m_hPlayerIcon;
}

int CPlayerDlg::SelectedTrack() const {
    const int sel = m_lstTracks.GetCurSel();
    if (sel == LB_ERR) {
        return -1;
    }
    const auto track = static_cast<std::int64_t>(m_lstTracks.GetItemData(sel));
    return track >= 0 && track <= nLastTrack ? static_cast<int>(track) : -1;
}

void CPlayerDlg::ShowPlayingTrack(int track) {
    m_nPlayingTrack = track;
    SetDlgItemText(IDC_STATUS, AfxFormat(AfxLoadString(IDS_PLAYING_TRACK).c_str(),
                                         OneLine(pTrackList[track].szTitle).c_str()));
}

void CPlayerDlg::OnTrackDoubleClick() {
    const int track = SelectedTrack();
    if (track < 0) {
        return;  // an empty list: there is no track to play
    }
    Audio().HaltPlayback();
    Audio().StartPlayback(pModule[track]);
    ShowPlayingTrack(track);
    bPlaying = TRUE;
    // No '&', as the player always set it here: Alt+P stays unbound until Pause is clicked.
    SetDlgItemText(IDC_PAUSE, "Pause");
    MediaChanged();
}

void CPlayerDlg::OnPauseResume() {
    if (bPlaying) {
        Audio().PausePlayback();
        bPlaying = FALSE;
        SetDlgItemText(IDC_PAUSE, "&Resume");
    } else {
        Audio().ContinuePlayback();
        bPlaying = TRUE;
        SetDlgItemText(IDC_PAUSE, "&Pause");
    }
    MediaChanged();
}

int CPlayerDlg::LineOfTrack(int track) const {
    for (int line = 0; line < m_lstTracks.GetCount(); ++line) {
        if (static_cast<int>(m_lstTracks.GetItemData(line)) == track) {
            return line;
        }
    }
    return -1;
}

void CPlayerDlg::MediaChanged() {
    if (m_onMediaChange) {
        m_onMediaChange();
    }
}

bool CPlayerDlg::IsPlaying() const {
    return bPlaying != FALSE;
}

int CPlayerDlg::LineCount() const {
    return std::max(m_lstTracks.GetCount(), 0);
}

int CPlayerDlg::CurrentTrack() const {
    return m_nPlayingTrack;
}

std::string CPlayerDlg::CurrentTitle() const {
    return m_nPlayingTrack >= 0 ? OneLine(TrimmedRight(pTrackList[m_nPlayingTrack].szTitle)) : "";
}

int CPlayerDlg::CurrentLine() const {
    return LineOfTrack(m_nPlayingTrack);
}

void CPlayerDlg::PauseOrResume() {
    SendCommand(IDC_PAUSE);
}

void CPlayerDlg::PlayAdjacentLine(int step) {
    const int count = LineCount();
    if (count == 0) {
        return;
    }
    const int line = LineOfTrack(m_nPlayingTrack);
    const int next =
        line < 0 ? (step > 0 ? 0 : count - 1) : ((line + step) % count + count) % count;
    m_lstTracks.SetCurSel(next);
    SendCommand(IDC_TRACKLIST, LBN_DBLCLK);
}

void CPlayerDlg::BringToFront() {
    SetForegroundWindow();
}

void CPlayerDlg::Quit() {
    // A request from the desktop may come while a menu or box of the window is open.
    EndModalWindowsAbove(this);
    SendCommand(IDCANCEL);
}

void CPlayerDlg::SetChangeListener(std::function<void()> listener) {
    m_onMediaChange = std::move(listener);
}

void CPlayerDlg::OnOpen() {
    CFileDialog dlg(TRUE, "", "", OFN_OVERWRITEPROMPT, kAllFilesFilter);
    dlg.DoModal();
}

void CPlayerDlg::OnSave() {
    const int track = SelectedTrack();
    if (track < 0) {
        return;  // an empty list: there is no track to save
    }
    const TrackRecord& record = pTrackList[track];
    const std::string proposed = ProposedFileName(record.szFileName);
    CFileDialog dlg(FALSE, "", proposed.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    kAllFilesFilter);
    // Replacing the archive would break the player's next start: refused inside the dialog,
    // before it asks whether to replace the file.
    dlg.SetRefusal([](const std::string& path) -> std::optional<std::string> {
        const Result refused = RefuseRunningArchive(thePack, path);
        return refused ? std::nullopt : std::optional(SaveFailureText(refused, path));
    });
    if (dlg.DoModal() != IDOK) {
        return;
    }
    const std::string path = dlg.GetPathName();
    SaveMember(record.szFileName, path.c_str());
}

void CPlayerDlg::SaveMember(const char* member, const char* destination) {
    // A large member or a slow device can make the copy long: it runs beside the window,
    // which goes on painting, and shows its progress with a Cancel button.
    Result result;
    AfxGetUiService().RunWork(SavingText(destination), [&](WorkProgress& progress) {
        result = ExportMember(thePack, member, destination,
                              [&progress](std::uint64_t done, std::uint64_t total) {
                                  return progress.Report(done, total);
                              });
    });
    const std::string failure = SaveFailureText(result, destination);
    if (!failure.empty()) {
        AfxMessageBox(failure, MB_OK | MB_ICONEXCLAMATION);
    }
}
