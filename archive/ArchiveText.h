// Titles and file names in an archive are written in Windows-1252; newer archives may hold
// UTF-8. This turns such a text into UTF-8 for everything that shows it.
#pragma once

#include <string>
#include <string_view>

// Valid UTF-8 comes back unchanged; anything else is decoded byte by byte as Windows-1252,
// where the five bytes the code page leaves undefined keep their C1 code points.
std::string ArchiveTextToUtf8(std::string_view text);
