// A file chooser for the benchmarks: every question about a file is
// answered with the same path.
#pragma once

#include "FileChooser.h"

#include <string>
#include <utility>

class FixedChooser : public FileChooser
{
public:
    explicit FixedChooser(std::string path) : m_path(std::move(path)) {}

protected:
    bool AskPath(wxWindow *, const wxString &, const wxString &, long, wxString *path) override
    {
        *path = wxString::FromUTF8(m_path);
        return true;
    }

private:
    std::string m_path;
};
