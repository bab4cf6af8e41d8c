/*
 * Turns engine byte strings into wxString: names try UTF-8, then the C library's locale encoding,
 * then raw 8-bit bytes; messages try UTF-8, then the escaped readable form from
 * road_readable_text.
 */
#include "EngineText.h"

#include "road.h"

#include <vector>

wxString EngineText::Name(const char *text)
{
    if (!text || !*text)
        return wxString();
    const wxString utf8 = wxString::FromUTF8(text);
    // FromUTF8 gives an empty string for invalid UTF-8, so an empty result means the bytes need
    // another decoding.
    if (!utf8.empty())
        return utf8;
    const wxString local(text, wxConvLibc);
    return local.empty() ? wxString::From8BitData(text) : local;
}

wxString EngineText::Message(const char *text)
{
    if (!text || !*text)
        return wxString();
    const wxString utf8 = wxString::FromUTF8(text);
    if (!utf8.empty())
        return utf8;
    // Each byte takes at most the four characters of its escape.
    std::vector<char> readable(4 * std::char_traits<char>::length(text) + 1);
    road_readable_text(readable.data(), readable.size(), text);
    return wxString::FromUTF8(readable.data());
}

wxString EngineText::Message(const std::string &text)
{
    return Message(text.c_str());
}
