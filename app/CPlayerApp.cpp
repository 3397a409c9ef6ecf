#include "app/CPlayerApp.h"

#include <cmath>

#include "archive/CPackFile.h"
#include "platform/desktop/MprisServer.h"
#include "playback/AudioLibrary.h"
#include "playback/ModuleLengths.h"
#include "playback/TrackList.h"
#include "ui/CPlayerDlg.h"
#include "ui/Resources.h"

// The archive reader is constructed before the application object and destroyed after it:
// both are defined here, in that order, because only within one file is the order of static
// construction fixed.
CPackFile thePack;
CPlayerApp theApp;

namespace {
constexpr char kArchivePath[] = "marivenn.dat";
constexpr std::uint16_t kSampleRate = 44100;
constexpr std::int32_t kVoices = 32;

// The media controls' names for the player; the entry is the installed marivenn.desktop.
const MprisIdentity kMediaIdentity{"marivenn", "Marivenn Music Player", "marivenn"};

// How long track `track` plays through, in microseconds, when the installed audio library
// can tell.
std::optional<std::int64_t> TrackLengthMicroseconds(int track) {
    auto* lengths = dynamic_cast<ModuleLengths*>(&Audio());
    if (lengths == nullptr || track < 0 || track > nLastTrack) {
        return std::nullopt;
    }
    const std::optional<double> seconds = lengths->LengthSeconds(pModule[track]);
    if (!seconds) {
        return std::nullopt;
    }
    constexpr double kMicroseconds = 1e6;
    return std::llround(*seconds * kMicroseconds);
}
}  // namespace

BEGIN_MESSAGE_MAP(CPlayerApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

// The windows find their templates, menu, icon and strings in the player's resources.
CPlayerApp::CPlayerApp() {
    AfxSetResources(&kPlayerResources);
}

BOOL CPlayerApp::InitInstance() {
    Enable3dControls();

    AudioLibrary& audio = Audio();
    audio.StartLibrary();
    const AudioOutputInfo output{kDefaultDevice, kFormat16BitStereo, kSampleRate};
    audio.OpenOutput(&output);

    // The archive reader shows its one message as a box with the exclamation icon.
    CPackFile::SetMessageHook(
        [](const char* text) { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); });
    if (thePack.Open(kArchivePath) != 0) {
        AfxMessageBox("Can't open MARIVENN.DAT!", MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    if (thePack.OffsetOf(kCatalogueName) == 0) {
        AfxMessageBox("Can't find MUSIC.DAT in MARIVENN.DAT!", MB_OK | MB_ICONSTOP);
        return FALSE;
    }

    ReadCatalogue();
    LoadAllTracks();
    audio.AllocateVoices(kVoices);
    audio.StartPlayback(pModule[0]);

    CPlayerDlg dlg;
    m_pMainWnd = &dlg;
    {
        // The desktop's media keys and player widgets reach the window while it runs.
        MprisServer mediaControls(dlg, kMediaIdentity, TrackLengthMicroseconds);
        dlg.DoModal();
    }

    audio.HaltPlayback();
    audio.ReleaseVoices();
    audio.CloseOutput();
    return FALSE;
}
