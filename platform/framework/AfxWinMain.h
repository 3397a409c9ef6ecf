// The process entry: builds the window system's application, derives the application's
// name from the executable, installs the desktop's UiService unless one is installed
// already (tests install a scripted one), and runs the application object. SIGTERM, SIGINT
// and SIGHUP end whatever modal run is open, so the application shuts down as on Exit.
#pragma once

int AfxWinMain(int argc, char** argv);
