// The player window: the track list, Open, Pause/Resume, Save and Exit, the status line
// naming the track started last, the Exit tooltip and the About item of the system menu.
#pragma once

#include <functional>
#include <string>

#include "platform/desktop/MediaSession.h"
#include "platform/framework/CButton.h"
#include "platform/framework/CDialog.h"
#include "platform/framework/CListBox.h"
#include "platform/framework/CToolTipCtrl.h"

// True while playing, false while paused; the player window alone reads and writes it.
extern BOOL bPlaying;

class CPlayerDlg : public CDialog, public MediaSession {
public:
    explicit CPlayerDlg(CWnd* pParent = nullptr);
    ~CPlayerDlg() override;

    // The desktop's media controls: each request runs the handler of the matching click.
    bool IsPlaying() const override;
    int LineCount() const override;
    int CurrentTrack() const override;
    std::string CurrentTitle() const override;
    int CurrentLine() const override;
    void PauseOrResume() override;
    void PlayAdjacentLine(int step) override;
    void BringToFront() override;
    void Quit() override;
    void SetChangeListener(std::function<void()> listener) override;

    DECLARE_MESSAGE_MAP()

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;

    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnSysCommand(UINT nID);
    void OnPaint();
    HICON OnQueryDragIcon();
    void OnTrackDoubleClick();
    void OnOpen();
    void OnPauseResume();
    void OnSave();

private:
    // Copies the archive member `member` to `destination`, telling the user when it fails.
    void SaveMember(const char* member, const char* destination);
    // The track of the selected line, or -1 when no line is selected.
    int SelectedTrack() const;
    void ShowPlayingTrack(int track);
    // The line that holds `track`, or -1.
    int LineOfTrack(int track) const;
    void MediaChanged();

    CButton m_btnPause;
    CListBox m_lstTracks;
    CToolTipCtrl m_tooltip;
    HICON m_hPlayerIcon;
    int m_nPlayingTrack = -1;  // the track started last
    std::function<void()> m_onMediaChange;
};
