#include "app/RunPlayer.h"
#include "app/StandardStreams.h"

namespace {
// Before the program's static objects are built, so that nothing of the program can open a
// file while a standard descriptor is still closed.
[[gnu::constructor(101)]] void OpenStandardStreamsFirst() {
    OpenStandardStreams();
}
}  // namespace

int main(int argc, char** argv) {
    return RunPlayer(argc, argv);
}
