// marivenn-demo ARCHIVE: composes the demo soundtrack and writes it as a pack archive.
#include <iostream>

#include "tools/DemoSoundtrack.h"
#include "tools/ToolFailureText.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: marivenn-demo ARCHIVE\n";
        return 2;
    }
    Bytes archive;
    Result result = BuildDemoArchive(archive);
    if (result) {
        result = WriteFileReplacing(argv[1], archive);
    }
    if (!result) {
        std::cerr << "marivenn-demo: " << ToolFailureText(result) << "\n";
        return 1;
    }
    return 0;
}
