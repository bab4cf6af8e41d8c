// Text the engine holds (section and project names) as the program shows
// it.  Names are stored as UTF-8 whatever the user's locale, so they are
// read as UTF-8 whatever the locale too: under the C locale a conversion
// through the locale turns "断面1" into an empty text.
#pragma once

#include <string>

#include <wx/string.h>

class EngineText
{
public:
    // The name read as UTF-8.  Bytes that are not UTF-8 (a project written
    // by another program in its own encoding) are read in the locale's
    // encoding, or byte by byte, so that a name never shows empty.
    static wxString Name(const char *text);

    // A message of the engine or the road library, or a path it quotes.
    // The engine writes a byte of a path or file text that is not UTF-8 as
    // "\xHH"; a byte that reaches the program unescaped all the same is
    // shown the same way, where reading the text as UTF-8 would show
    // nothing of the message.
    static wxString Message(const char *text);
    static wxString Message(const std::string &text);
};
