// Descriptors 0, 1 and 2 as every library expects them: open. A launcher or service manager
// may start the program with some of them closed; the next file opened would then take one
// and get whatever is written to standard output or error, Qt's warnings among them.
#pragma once

// Opens /dev/null on each of descriptors 0 to 2 that is closed. Call before anything opens a
// file.
void OpenStandardStreams();
