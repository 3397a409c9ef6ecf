#include "app/RunPlayer.h"

#include "app/CPlayerApp.h"
#include "platform/audio/EngineAudioLibrary.h"
#include "platform/framework/AfxWinMain.h"
#include "playback/AudioLibrary.h"

int RunPlayer(int argc, char** argv) {
    // The engine outlives the whole run: start-up, the window and shutdown all happen inside
    // AfxWinMain.
    EngineAudioLibrary engine;
    // libopenmpt sets itself up, the sound server is reached and the stream made while the
    // window system starts.
    engine.PrepareDecoding();
    engine.PrepareOutput(CPlayerApp::kSampleRate);
    InstallAudioLibrary(&engine);
    const int result = AfxWinMain(argc, argv);
    InstallAudioLibrary(nullptr);
    return result;
}
